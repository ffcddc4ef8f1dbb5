// Median cut over a 15-bit colour histogram; mapping through a 15-bit table of
// nearest entries.
#include "quantise.h"

#include <algorithm>
#include <array>

namespace vexenc::bench {
namespace {

// Colours are cut to five bits per channel, and both the palette search and the mapping work on
// these 32768 keys. MedianCut counts sampled pixels per key, splits the set of keys into at most
// 256 boxes and averages each box into a palette entry. MapToPalette finds the nearest entry for a
// key when it first meets it and keeps the answer until the palette changes. Both treat a key as
// the middle of its eight levels.
constexpr uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
// Channel 0 is red, 1 green, 2 blue. The colour (200, 100, 50) has key 25 * 1024 + 12 * 32 + 6 =
// 25990, and channel 1 gives back 12.
constexpr uint32_t Channel(uint32_t key, int c) { return (key >> (10 - 5 * c)) & 31; }

struct Box {
  std::vector<std::pair<uint32_t, uint32_t>> colors;  // key, count
  uint64_t weight = 0;
  int Widest(uint32_t &range) const {
    int best = 0;
    range = 0;
    for (int c = 0; c < 3; ++c) {
      uint32_t lo = 31, hi = 0;
      for (auto [k, n] : colors) {
        lo = std::min(lo, Channel(k, c));
        hi = std::max(hi, Channel(k, c));
      }
      // The first channel is taken as it is; a later one wins only with a larger range. Ranges of
      // 4, 9 and 9 choose green.
      if (hi - lo > range || c == 0) {
        if (hi - lo >= range) {
          range = hi - lo;
          best = c;
        }
      }
    }
    return best;
  }
};

}  // namespace

vexenc::Palette MedianCut(std::span<const std::vector<uint8_t>> pictures) {
  std::vector<uint32_t> histogram(1 << 15, 0);
  for (const auto &p : pictures) {
    // Steps nine bytes, so every third pixel is counted: 102400 of a frame's 307200.
    for (size_t i = 0; i + 2 < p.size(); i += 3 * 3) ++histogram[Key(p[i], p[i + 1], p[i + 2])];
  }
  std::vector<Box> boxes(1);
  for (uint32_t k = 0; k < histogram.size(); ++k) {
    if (histogram[k]) {
      boxes[0].colors.emplace_back(k, histogram[k]);
      boxes[0].weight += histogram[k];
    }
  }
  while (boxes.size() < 256) {
    // Split the heaviest box that can be split, at its median along its widest channel.
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].colors.size() > 1 && (pick < 0 || boxes[i].weight > boxes[pick].weight)) pick = static_cast<int>(i);
    }
    // With fewer than 256 distinct keys each box ends up with one colour and the splitting stops.
    // The unused palette entries stay black.
    if (pick < 0) break;
    Box &b = boxes[pick];
    uint32_t range = 0;
    const int c = b.Widest(range);
    std::sort(b.colors.begin(), b.colors.end(),
              [c](auto x, auto y) { return Channel(x.first, c) < Channel(y.first, c); });
    uint64_t half = 0;
    // Counts colours until they hold half the weight, but leaves at least one for the other box.
    // Counts 5, 3, 2 cut after the first; 1, 1, 8 cut after the second.
    size_t cut = 0;
    while (cut + 1 < b.colors.size() && half * 2 < b.weight) half += b.colors[cut++].second;
    cut = std::max<size_t>(cut, 1);
    Box other;
    other.colors.assign(b.colors.begin() + static_cast<std::ptrdiff_t>(cut), b.colors.end());
    b.colors.resize(cut);
    b.weight = 0;
    for (auto [k, n] : b.colors) b.weight += n;
    for (auto [k, n] : other.colors) other.weight += n;
    // This may move the boxes in memory, so b must not be used after it.
    boxes.push_back(std::move(other));
  }
  vexenc::Palette palette{};
  for (size_t i = 0; i < boxes.size(); ++i) {
    std::array<uint64_t, 3> sum{};
    for (auto [k, n] : boxes[i].colors) {
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(Channel(k, c) * 8 + 4) * n;
    }
    // The weighted mean of the box's colours. The lower limit of 1 avoids a division by zero when
    // the pictures had no pixels and the only box is empty.
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<uint8_t>(sum[c] / std::max<uint64_t>(boxes[i].weight, 1));
  }
  return palette;
}

std::vector<uint8_t> MapToPalette(std::span<const uint8_t> rgb, const vexenc::Palette &palette) {
  // The table and its palette are shared by all calls without a lock, so calls must not overlap.
  // An entry of -1 is not worked out yet.
  static std::vector<int16_t> nearest;
  static vexenc::Palette for_palette{};
  if (nearest.empty() || for_palette != palette) {
    nearest.assign(1 << 15, -1);
    for_palette = palette;
  }
  std::vector<uint8_t> out(rgb.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t k = Key(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    if (nearest[k] < 0) {
      int best = 0, best_d = INT32_MAX;
      for (int e = 0; e < 256; ++e) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
          // Measured from the middle of the key's range, so reds 200 to 207 all count as 204 and
          // pixels with the same key get the same index.
          const int diff = static_cast<int>(Channel(k, c) * 8 + 4) - palette[3 * e + c];
          d += diff * diff;
        }
        // On equal distance the lower index stays.
        if (d < best_d) {
          best_d = d;
          best = e;
        }
      }
      nearest[k] = static_cast<int16_t>(best);
    }
    out[i] = static_cast<uint8_t>(nearest[k]);
  }
  return out;
}

}  // namespace vexenc::bench
