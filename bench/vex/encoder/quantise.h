// A plain median-cut quantiser for the benchmark clip: one palette of 256 colours
// for a set of true-colour pictures, and the mapping of pictures onto it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vex/encoder/palette_coder.h"

namespace vexenc::bench {

// Pixels are red, green, blue bytes.
vexenc::Palette MedianCut(std::span<const std::vector<uint8_t>> pictures);

// Nearest palette entry per pixel.
std::vector<uint8_t> MapToPalette(std::span<const uint8_t> rgb, const vexenc::Palette &palette);

}  // namespace vexenc::bench
