// The sixteen fixed prefix codes that carry 4-bit values, with a lookup table per
// code for decoding and the codes themselves for writing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelm {

inline constexpr uint32_t kTreeCount = 16;
inline constexpr uint32_t kTreeSymbols = 16;
// Every code is at most this long; the decoding tables are indexed by that many bits.
inline constexpr uint32_t kTreeLookupBits = 7;

// Codes as their bits in reading order, for positions 0..15.
inline constexpr std::array<std::array<std::string_view, kTreeSymbols>, kTreeCount> kTreeCodeText{{
    {"0000", "1000", "0100", "1100", "0010", "1010", "0110", "1110", "0001", "1001", "0101", "1101", "0011", "1011", "0111", "1111"},
    {"0", "1000", "11000", "10100", "11100", "10010", "11010", "10110", "11110", "11001", "10101", "11101", "10011", "11011", "10111", "11111"},
    {"00", "01", "1000", "1001", "10100", "10101", "10110", "10111", "11000", "11001", "11010", "11011", "11100", "11101", "11110", "11111"},
    {"00", "010", "011", "1000", "1001", "1010", "10110", "10111", "11000", "11001", "11010", "11011", "11100", "11101", "11110", "11111"},
    {"000", "001", "010", "011", "1000", "1001", "1010", "1011", "11000", "11001", "11010", "11011", "11100", "11101", "11110", "11111"},
    {"000", "001", "0100", "0101", "0110", "0111", "1000", "1001", "1010", "1011", "1100", "1101", "11100", "11101", "11110", "11111"},
    {"00", "0100", "0101", "0110", "0111", "1000", "1001", "1010", "1011", "1100", "11010", "11011", "11100", "11101", "11110", "11111"},
    {"0", "100", "101", "11000", "11001", "11010", "110110", "110111", "111000", "111001", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"0", "10", "11000", "11001", "110100", "110101", "110110", "110111", "111000", "111001", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"0", "100", "1010", "1011", "11000", "11001", "11010", "11011", "111000", "111001", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"00", "01", "100", "1010", "1011", "11000", "11001", "11010", "11011", "11100", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"0", "1000", "1001", "1010", "1011", "11000", "11001", "11010", "11011", "11100", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"00", "01", "10", "11000", "11001", "11010", "110110", "110111", "111000", "111001", "111010", "111011", "111100", "111101", "111110", "111111"},
    {"0", "100", "101", "110", "111000", "111001", "111010", "111011", "1111000", "1111001", "1111010", "1111011", "1111100", "1111101", "1111110", "1111111"},
    {"0", "100", "101", "110", "11100", "111010", "1110110", "1110111", "1111000", "1111001", "1111010", "1111011", "1111100", "1111101", "1111110", "1111111"},
    {"00", "01", "100", "101", "110", "111000", "111001", "111010", "111011", "111100", "1111010", "1111011", "1111100", "1111101", "1111110", "1111111"},
}};

// A code as a bit field to be written least significant bit first.
struct TreeCode {
  uint8_t bits;
  uint8_t length;
};

inline constexpr std::array<std::array<TreeCode, kTreeSymbols>, kTreeCount> kTreeCodes = [] {
  std::array<std::array<TreeCode, kTreeSymbols>, kTreeCount> codes{};
  for (uint32_t t = 0; t < kTreeCount; ++t)
    for (uint32_t p = 0; p < kTreeSymbols; ++p) {
      const std::string_view text = kTreeCodeText[t][p];
      uint32_t bits = 0;
      for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1') bits |= 1u << i;
      codes[t][p] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(text.size())};
    }
  return codes;
}();

// Decoding: the next kTreeLookupBits bits (first bit lowest) give the position and the
// code's length.
struct TreeEntry {
  uint8_t position;
  uint8_t length;
};
using TreeLookup = std::array<TreeEntry, 1u << kTreeLookupBits>;

inline constexpr std::array<TreeLookup, kTreeCount> kTreeLookups = [] {
  std::array<TreeLookup, kTreeCount> tables{};
  for (uint32_t t = 0; t < kTreeCount; ++t)
    for (uint32_t p = 0; p < kTreeSymbols; ++p) {
      const TreeCode c = kTreeCodes[t][p];
      for (uint32_t high = 0; high < (1u << (kTreeLookupBits - c.length)); ++high)
        tables[t][c.bits | high << c.length] = {static_cast<uint8_t>(p), c.length};
    }
  return tables;
}();

}  // namespace zelm
