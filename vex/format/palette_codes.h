// Palette chunks: codes that rebuild the palette entry by entry from the one held
// before the frame.
#pragma once

#include <cstdint>

namespace vexor {

// 1kkkkkkk: keep the next k + 1 entries.
inline constexpr uint8_t kPaletteKeepCode = 0x80;
inline constexpr uint32_t kPaletteMaxKeep = 128;
// 01nnnnnn s: copy n + 1 entries of the held palette from entry s on.
inline constexpr uint8_t kPaletteCopyCode = 0x40;
inline constexpr uint32_t kPaletteMaxCopy = 64;
// 00rrrrrr 00gggggg 00bbbbbb: one new colour of six-bit components.
inline constexpr uint8_t kPaletteComponentMask = 0x3F;

// A six-bit component as the eight bits shown.
constexpr uint8_t Expand6(uint32_t c) { return static_cast<uint8_t>(c * 4 + c / 16); }

}  // namespace vexor
