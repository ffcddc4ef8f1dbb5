// The output target: where decoded frames go, and the changed-area map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vex/decoder/memory.h"

namespace vexor {

enum class PixelFormat { kIndex8, kRgb555, kRgb565 };

struct Target {
  bool attached = false;
  PixelFormat format = PixelFormat::kIndex8;
  bool doubled = false;      // every coded row on two lines
  bool vxr4 = false;         // full blocks carry a mode per run
  uint8_t *origin = nullptr; // the movie's first pixel
  ptrdiff_t row_step = 0;    // bytes between the first lines of two coded rows
  ptrdiff_t dup_step = 0;    // doubled: bytes to the second line of a row
  uint32_t blocks_per_row = 0;
  uint32_t block_rows = 0;
  int32_t left = 0;
  int32_t top = 0;
  bool tall = false;         // output lines are twice the coded rows
  std::array<uint16_t, 256> pixels16{};
  std::array<uint8_t, 768> pixels16_palette{};
  bool pixels16_valid = false;
  Block map;                 // one byte per 16 blocks, plus one

  uint32_t total_blocks() const { return blocks_per_row * block_rows; }
  uint32_t map_groups() const { return (total_blocks() + 15) / 16; }
};

// Rebuilds the 16-bit pixel table when the palette differs from the one it was made of.
void RefreshPixels16(Target &t, const uint8_t *palette);

}  // namespace vexor
