// Tables of the colour conversions, built at compile time and shared read-only by every
// reader, so that no first use has to be ordered between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv::picture {

// Entry 64a + b holds (a - b)^2 for 6-bit components a and b.
inline constexpr std::array<uint16_t, 4096> kSquaredDifference6 = [] {
  std::array<uint16_t, 4096> table{};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) table[static_cast<size_t>(a * 64 + b)] = static_cast<uint16_t>((a - b) * (a - b));
  }
  return table;
}();

inline constexpr uint32_t SquaredDifference6(uint32_t a, uint32_t b) { return kSquaredDifference6[a * 64 + b]; }

// Colours at 6 bits per component index caches and histograms as red * 4096 + green * 64 + blue.
inline constexpr uint32_t kColourCodes6 = 262144;
inline constexpr uint32_t ColourCode6(uint32_t red6, uint32_t green6, uint32_t blue6) {
  return red6 * 4096 + green6 * 64 + blue6;
}
// From a 32-bit pixel: each 8-bit component loses its two low bits.
inline constexpr uint32_t ColourCode6Of(uint32_t pixel) {
  return ((pixel >> 6) & 0x3F000u) | ((pixel >> 4) & 0xFC0u) | ((pixel >> 2) & 0x3Fu);
}
// From a 5-5-5 pixel (blue in bits 0-4): each 5-bit component is doubled.
inline constexpr uint32_t ColourCode6Of555(uint32_t pixel) {
  return ((pixel & 0x7C00u) << 3) | ((pixel & 0x3E0u) << 2) | ((pixel & 0x1Fu) << 1);
}
// A 6-bit component widened back to 8 bits.
inline constexpr uint32_t Expand6To8(uint32_t v) { return v * 4 + v / 16; }

// Ordered-dither thresholds of the 24-bit conversion, [row][column].
inline constexpr uint8_t kGradientDither[8][8] = {
    {0, 11, 3, 14, 1, 12, 3, 15}, {8, 4, 11, 7, 8, 5, 11, 7},   {2, 13, 1, 12, 2, 14, 2, 13},
    {9, 6, 8, 5, 10, 6, 9, 5},    {0, 12, 3, 15, 0, 12, 3, 14}, {8, 4, 11, 7, 8, 4, 11, 7},
    {2, 14, 1, 13, 2, 14, 1, 13}, {10, 6, 9, 5, 10, 6, 9, 5},
};

}  // namespace orv::picture
