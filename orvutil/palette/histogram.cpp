/*
 * Counts pixels into cells of 6 bits per component, with counters that stop at their maximum.
 * AddFrame clips the rectangle, then uses total_ to decide whether CountPixels can use a plain
 * increment or needs the limited one. Since total_ grows with every pixel added and is not lowered
 * by Clear, it errs towards the limited one.
 */
#include "orvutil/palette/histogram.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace orv::palette {
namespace {

using picture::ColourCode6;

constexpr uint64_t kCounterMax = std::numeric_limits<uint32_t>::max();

// Counts every pixel of rect; Bump adds one to a counter.
template <typename Bump>
void CountPixels(const picture::FrameView &frame, picture::Rect rect, uint32_t *counts, Bump bump) {
  // Palette colours are converted once per frame, not per pixel; (255, 128, 0) becomes 63 * 4096 +
  // 32 * 64 = 260096.
  std::array<uint32_t, 256> index_codes{};
  if (frame.Indexed()) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t *c = frame.palette + 3 * i;
      index_codes[i] = ColourCode6(c[0] >> 2u, c[1] >> 2u, c[2] >> 2u);
    }
  }
  for (uint32_t y = 0; y < rect.height; ++y) {
    const uint8_t *row = frame.Row(rect.y + y);
    switch (frame.bits) {
      case 4:
        for (uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
          // The low half of a byte is the left pixel: 0x2A holds index 10, then index 2.
          bump(counts[index_codes[(x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F]]);
        }
        break;
      case 8:
        for (uint32_t x = rect.x; x < rect.x + rect.width; ++x) bump(counts[index_codes[row[x]]]);
        break;
      case 16:
        for (uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
          bump(counts[picture::ColourCode6Of555(row[2 * x] | static_cast<uint32_t>(row[2 * x + 1]) << 8)]);
        }
        break;
      case 24:
        for (uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
          const uint8_t *p = row + 3 * size_t{x};
          // The bytes are stored blue, green, red.
          bump(counts[ColourCode6(p[2] >> 2u, p[1] >> 2u, p[0] >> 2u)]);
        }
        break;
      default:
        for (uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
          uint32_t v;
          // Copied because a row need not be aligned for 32-bit reads.
          std::memcpy(&v, row + 4 * size_t{x}, 4);
          bump(counts[picture::ColourCode6Of(v)]);
        }
        break;
    }
  }
}

}  // namespace

void Histogram::AddFrame(const picture::FrameView &frame, picture::Rect rect) {
  // Only pixels of the frame count, whatever rect says.
  rect.x = std::min(rect.x, frame.width);
  rect.y = std::min(rect.y, frame.height);
  // Uses the x clipped above, so the subtraction cannot wrap: x 90 and width 20 in a frame 100
  // wide leave 10.
  rect.width = std::min(rect.width, frame.width - rect.x);
  rect.height = std::min(rect.height, frame.height - rect.y);
  if (frame.Indexed() && !frame.palette) return;
  const uint64_t pixels = uint64_t{rect.width} * rect.height;
  // Frames of 1920 x 1080 alone stay on the fast path for 2071 frames.
  if (total_ + pixels <= kCounterMax) {
    CountPixels(frame, rect, counts_.data(), [](uint32_t &c) { ++c; });
  } else {
    // Many frames of a large picture: a counter stops at its largest value rather than
    // wrap round to a small one (or to an empty cell).
    CountPixels(frame, rect, counts_.data(), [](uint32_t &c) { c += c != kCounterMax; });
  }
  total_ += pixels;
}

void Histogram::Add(uint32_t code6, uint64_t count) {
  counts_[code6] = static_cast<uint32_t>(std::min<uint64_t>(counts_[code6] + count, kCounterMax));
  // Adds the full count even if the counter was capped, so later frames take the limited path.
  total_ += count;
}

}  // namespace orv::palette
