// Codings from a block's sorted pixels: the fill colour and the best two-colour split
// of a pattern block.
#pragma once

#include <array>
#include <cstdint>

namespace zelm::encoder {

// The 64 pixels of a block sorted ascending, with prefix sums for deviations.
struct SortedBlock {
  std::array<uint8_t, 64> s;
  std::array<int32_t, 65> prefix;  // prefix[i] = s[0] + ... + s[i-1]
};
SortedBlock SortBlock(const uint8_t *pixels);  // 64 pixels

// The fill colour: the mean of the two middle values, rounded down.
inline uint8_t FillColour(const SortedBlock &b) { return static_cast<uint8_t>((b.s[31] + b.s[32]) / 2); }

struct TwoColours {
  uint8_t lower, upper;
};
// The split point with the smallest error (the first on ties), its colours the medians
// of the two sides. Only for blocks whose pixels are not all equal.
TwoColours BestSplit(const SortedBlock &b);

// Each pixel takes the nearer colour, the upper one on ties: rows[r] bit c set means
// pixel (c, r) is upper. Writes the resulting pixels too.
void PatternRows(const uint8_t *pixels, TwoColours colours, std::array<uint8_t, 8> &rows,
                 std::array<uint8_t, 64> &out);

}  // namespace zelm::encoder
