// Palette chunks: what the decoder can show of a palette, and the shortest codes that
// turn the palette it holds into the next one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vex/format/palette_codes.h"

namespace vexenc {

inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteBytes = 3 * kPaletteEntries;
using Palette = std::array<uint8_t, kPaletteBytes>;

// The 8-bit component the decoder makes of a stored 6-bit one.
using vexor::Expand6;

// The 6-bit component whose expansion is nearest to an 8-bit one (the lower on a tie).
uint8_t Nearest6(uint8_t component);

// The palette as the decoder will show it: every component rounded to the nearest
// value a stored 6-bit component expands to.
Palette ShownPalette(std::span<const uint8_t, kPaletteBytes> palette);

// The whole chunk (length byte, codes, padding to 4 bytes) that turns `held` into
// `next`, both as the decoder shows them, with as few code bytes as keep, copy and
// new-colour codes allow. Empty when the palettes are equal (no chunk is needed).
std::vector<uint8_t> PaletteChunk(const Palette &held, const Palette &next);

}  // namespace vexenc
