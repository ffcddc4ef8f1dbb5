/*
 * Slides a window of three widened rows down the visible area, measures the colour spread of each
 * 3 x 3 neighbourhood, and writes the pixel as 24 bits, dithered or unchanged. The extremes of
 * each column are found first, so a neighbourhood only has to combine three columns. Outermost
 * rows and columns lack a full neighbourhood and are copied.
 */
#include "orvutil/picture/gradient_dither.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "orvutil/picture/colour_tables.h"
#include "orvutil/picture/row_expand.h"

namespace orv::picture {
namespace {

constexpr uint32_t kLaneTops = 1u << 29 | 1u << 19 | 1u << 9;  // a guard bit of each lane
constexpr uint32_t kLaneOnes = 1u << 20 | 1u << 10 | 1u;

// All-ones in each lane where a >= b (lane-wise), from one subtraction: the guard bit
// set on a survives exactly where no borrow took it.
inline uint32_t GreaterOrEqualMask(uint32_t a, uint32_t b) {
  // A borrow stops at the guard bit and never reaches the next lane: 5 against 7 gives 512 + 5 - 7
  // = 510, bit 9 clear; 7 against 5 gives 514, bit 9 set. The multiplication then spreads each
  // flag over its ten bits.
  uint32_t flags = (((a | kLaneTops) - b) >> 9) & kLaneOnes;
  return flags * 0x3FFu;
}
inline uint32_t LaneMax(uint32_t a, uint32_t b) {
  uint32_t m = GreaterOrEqualMask(a, b);
  return (a & m) | (b & ~m);
}
inline uint32_t LaneMin(uint32_t a, uint32_t b) {
  uint32_t m = GreaterOrEqualMask(a, b);
  return (b & m) | (a & ~m);
}
inline uint32_t LaneSum(uint32_t v) { return (v & 0x3FF) + ((v >> 10) & 0x3FF) + (v >> 20); }

inline uint8_t DitherComponent(uint32_t c, uint32_t threshold) {
  // Goes down to a multiple of 16, or up when the remainder exceeds the threshold: 200 is 12 * 16
  // + 8, so threshold 5 gives 208 and threshold 11 gives 192. 250 can go up to 256, hence the cap.
  return static_cast<uint8_t>(std::min<uint32_t>(255, 16 * (c / 16 + (threshold < c % 16 ? 1 : 0))));
}

inline void Put24(uint8_t *out, uint32_t pixel32) {
  out[0] = static_cast<uint8_t>(Blue(pixel32));
  out[1] = static_cast<uint8_t>(Green(pixel32));
  out[2] = static_cast<uint8_t>(Red(pixel32));
}

}  // namespace

FrameView GradientDither::Convert(const FrameView &frame, Rect visible, SimdLevel simd) {
  const uint32_t w = visible.width, h = visible.height;
  const size_t pitch = size_t{w} * 3;
  out_.resize(pitch * h + 4);
  for (auto &row : rows_) row.resize(w);
  for (auto &row : lanes_) row.resize(w);
  column_max_.resize(w);
  column_min_.resize(w);

  auto load = [&](uint32_t slot, uint32_t y) {
    ExpandRow(frame, visible.y + y, visible.x, w, rows_[slot].data(), false, simd);
    for (uint32_t x = 0; x < w; ++x) lanes_[slot][x] = PackLanes(rows_[slot][x]);
  };
  auto copy_row = [&](uint32_t slot, uint32_t y) {
    for (uint32_t x = 0; x < w; ++x) Put24(out_.data() + y * pitch + 3 * size_t{x}, rows_[slot][x]);
  };

  if (h > 0) {
    load(0, 0);
    copy_row(0, 0);
  }
  if (h > 1) load(1, 1);
  // row steps back once per pixel and runs on from line to line, column once per line. Both
  // restart in each call, so equal frames get equal patterns.
  uint32_t column = 0, row = 7;  // position in the dither table
  // Slots: 0 above, 1 current, 2 below; rotated as the rows move down.
  for (uint32_t y = 1; y + 1 < h; ++y) {
    load(2, y + 1);
    const uint32_t *above = lanes_[0].data(), *here = lanes_[1].data(), *below = lanes_[2].data();
    for (uint32_t x = 0; x < w; ++x) {
      column_max_[x] = LaneMax(LaneMax(above[x], here[x]), below[x]);
      column_min_[x] = LaneMin(LaneMin(above[x], here[x]), below[x]);
    }
    uint8_t *dst = out_.data() + y * pitch;
    const uint32_t *pixels = rows_[1].data();
    Put24(dst, pixels[0]);
    column = (column + 7) % 8;
    for (uint32_t x = 1; x + 1 < w; ++x) {
      row = (row + 7) % 8;
      uint32_t hi = LaneMax(LaneMax(column_max_[x - 1], column_max_[x]), column_max_[x + 1]);
      uint32_t lo = LaneMin(LaneMin(column_min_[x - 1], column_min_[x]), column_min_[x + 1]);
      // hi is at least lo in every lane, so nothing is borrowed across lanes. Ranges of 3, 2 and 2
      // sum to 7, a gradient.
      uint32_t spread = LaneSum(hi - lo);
      uint32_t p = pixels[x];
      uint8_t *o = dst + 3 * size_t{x};
      if (spread > kGradientSpreadAbove && spread < kGradientSpreadBelow) {
        uint32_t t = kGradientDither[row][column];
        o[0] = DitherComponent(Blue(p), t);
        o[1] = DitherComponent(Green(p), t);
        o[2] = DitherComponent(Red(p), t);
      } else {
        Put24(o, p);
      }
    }
    if (w > 1) Put24(dst + 3 * size_t{w - 1}, pixels[w - 1]);
    // The swaps move current to above and below to current; the old upper row lands in slot 2,
    // where the next load overwrites it.
    std::swap(rows_[0], rows_[1]);
    std::swap(lanes_[0], lanes_[1]);
    std::swap(rows_[1], rows_[2]);
    std::swap(lanes_[1], lanes_[2]);
  }
  // Slot 1 holds the last row, either loaded before the loop (h == 2) or rotated in by it.
  if (h > 1) copy_row(1, h - 1);

  FrameView result;
  result.top = out_.data();
  result.pitch = static_cast<ptrdiff_t>(pitch);
  result.width = w;
  result.height = h;
  result.bits = 24;
  return result;
}

}  // namespace orv::picture
