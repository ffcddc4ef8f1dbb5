// The sizes other formats reach on the same frames: an animated GIF (giflib, every
// frame whole, one global palette) and one PNG per frame at the highest zlib level.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vex/encoder/palette_coder.h"

namespace vexenc::bench {

uint64_t AnimatedGifBytes(std::span<const std::vector<uint8_t>> frames, uint32_t width, uint32_t height,
                          const vexenc::Palette &palette);
uint64_t PngBytes(std::span<const std::vector<uint8_t>> frames, uint32_t width, uint32_t height,
                  const vexenc::Palette &palette);

}  // namespace vexenc::bench
