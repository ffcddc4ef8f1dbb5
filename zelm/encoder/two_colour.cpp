// Fill and two-colour splits. Sums of deviations come from prefix sums of the sorted
// pixels: below the median every value is at most the colour, above at least.
#include "zelm/encoder/two_colour.h"

#include <algorithm>
#include <cstdlib>

namespace zelm::encoder {
namespace {

// Sum of |m - s[k]| for k in [lo, hi) where s[lo..mid) <= m <= s[mid..hi).
int32_t Deviation(const SortedBlock &b, uint32_t lo, uint32_t mid, uint32_t hi, int32_t m) {
  // Terms below mid are m - s[k] and terms from mid on are s[k] - m, so prefix differences give
  // both sums without a loop. For s = 1, 3, 8 with m = 3 and mid = 2: 6 - 4 + 8 - 3 = 7.
  return m * static_cast<int32_t>(mid - lo) - (b.prefix[mid] - b.prefix[lo]) + (b.prefix[hi] - b.prefix[mid]) -
         m * static_cast<int32_t>(hi - mid);
}

}  // namespace

SortedBlock SortBlock(const uint8_t *pixels) {
  SortedBlock b;
  std::array<uint8_t, 256> count{};
  // Counting sort; a count reaches at most 64, so a byte holds it.
  for (int i = 0; i < 64; ++i) ++count[pixels[i]];
  uint32_t n = 0;
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t c = count[v]; c; --c) b.s[n++] = static_cast<uint8_t>(v);
  b.prefix[0] = 0;
  for (int i = 0; i < 64; ++i) b.prefix[i + 1] = b.prefix[i] + b.s[i];
  return b;
}

TwoColours BestSplit(const SortedBlock &b) {
  const auto &s = b.s;
  TwoColours best{s[0], s[63]};
  // Negative means no split priced yet, as a sum of absolute deviations cannot be.
  int32_t best_error = -1;
  for (uint32_t i = 1; i < 64; ++i) {
    // PatternRows decides by value alone, so equal pixels cannot be split. If all are equal, the
    // initial colours are returned.
    if (s[i] == s[i - 1]) continue;
    int32_t lower, lower_error;
    if (i % 2 == 0) {
      lower = s[i / 2];
      lower_error = Deviation(b, 0, i / 2 + 1, i, lower);
    } else {
      lower = (s[(i - 1) / 2] + s[(i + 1) / 2]) / 2;
      lower_error = Deviation(b, 0, (i + 1) / 2, i, lower);
    }
    int32_t upper, upper_error;
    if ((64 - i) % 2 == 1) {
      // An odd count has one middle pixel: for i = 61 the side is s[61..63] and mid is 62.
      const uint32_t mid = i + (63 - i) / 2;
      upper = s[mid];
      upper_error = Deviation(b, i, mid + 1, 64, upper);
    } else {
      upper = (s[31 + i / 2] + s[32 + i / 2]) / 2;
      upper_error = Deviation(b, i, 32 + i / 2, 64, upper);
    }
    const int32_t error = lower_error + upper_error;
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best = {static_cast<uint8_t>(lower), static_cast<uint8_t>(upper)};
      // No later split can beat zero.
      if (error == 0) break;
    }
  }
  return best;
}

void PatternRows(const uint8_t *pixels, TwoColours colours, std::array<uint8_t, 8> &rows,
                 std::array<uint8_t, 64> &out) {
  for (int r = 0; r < 8; ++r) {
    uint32_t byte = 0;
    for (int c = 0; c < 8; ++c) {
      const int p = pixels[8 * r + c];
      // With colours 10 and 20, pixel 15 is 5 from both and goes upper, while 14 goes lower.
      const bool upper = std::abs(colours.upper - p) <= std::abs(p - colours.lower);
      if (upper) byte |= 1u << c;
      out[8 * r + c] = upper ? colours.upper : colours.lower;
    }
    rows[r] = static_cast<uint8_t>(byte);
  }
}

}  // namespace zelm::encoder
