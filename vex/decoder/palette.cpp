// Palette chunks: keep, copy and new-colour codes over the previous palette.
#include <array>
#include <cstring>

#include "vex/decoder/state.h"

namespace vexor {
namespace {

// The writer never stores more than six bits; damaged bytes must not overflow.
constexpr uint8_t SixToEight(uint8_t c) { return Expand6(c & kPaletteComponentMask); }

}  // namespace

bool ApplyPaletteChunk(const uint8_t *codes, uint32_t size, uint8_t *palette) {
  std::array<uint8_t, 768> previous;
  std::memcpy(previous.data(), palette, previous.size());
  uint32_t entry = 0;
  uint32_t at = 0;
  while (entry < 256 && at < size) {
    uint8_t b = codes[at];
    if (b & kPaletteKeepCode) {
      uint32_t n = (b & (kPaletteMaxKeep - 1)) + 1;
      at += 1;
      entry += n;  // kept entries are already in place
    } else if (b & kPaletteCopyCode) {
      if (at + 2 > size) break;
      uint32_t n = (b & (kPaletteMaxCopy - 1)) + 1;
      uint32_t from = codes[at + 1];
      at += 2;
      for (uint32_t k = 0; k < n && entry < 256; ++k, ++entry) {
        std::memcpy(palette + entry * 3, previous.data() + ((from + k) & 0xFF) * 3, 3);
      }
    } else {
      if (at + 3 > size) break;
      palette[entry * 3 + 0] = SixToEight(codes[at]);
      palette[entry * 3 + 1] = SixToEight(codes[at + 1]);
      palette[entry * 3 + 2] = SixToEight(codes[at + 2]);
      at += 3;
      ++entry;
    }
  }
  return std::memcmp(previous.data(), palette, previous.size()) != 0;
}

}  // namespace vexor
