// Making block codings: the pixels the decoder will draw and the values that say so.
#pragma once

#include <algorithm>
#include <array>

#include "vex/encoder/block_choice.h"

namespace vexenc {

// Pixels of the 2x2 squares of a block ("VXR4" double mode), and their anchors.
inline constexpr std::array<std::array<uint8_t, 4>, 4> kSquares{{
    {0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}}};

inline BlockCode Skip() { return BlockCode{}; }

inline BlockCode Solid(uint8_t color) {
  BlockCode c;
  c.kind = BlockKind::kSolid;
  c.color = color;
  c.pixels.fill(color);
  return c;
}

// Two colours a < b; pixels given already as a or b.
inline BlockCode TwoColor(const Block &pixels, uint8_t a, uint8_t b) {
  const uint8_t lo = std::min(a, b), hi = std::max(a, b);
  BlockCode c;
  c.kind = BlockKind::kTwoColor;
  c.pair = static_cast<uint16_t>(lo | (hi << 8));
  for (int k = 0; k < kBlockPixels; ++k) {
    if (pixels[k] == hi && hi != lo) c.mask = static_cast<uint16_t>(c.mask | (1u << k));
  }
  c.pixels = pixels;
  return c;
}

inline BlockCode Full(const Block &pixels, FullMode mode) {
  BlockCode c;
  c.kind = BlockKind::kFull;
  c.mode = mode;
  c.pixels = pixels;
  return c;
}

}  // namespace vexenc
