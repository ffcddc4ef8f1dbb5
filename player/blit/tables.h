// Palette-dependent tables of the blitters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "player/blit/blitter.h"

namespace orv::blit {

struct Tables {
  std::array<uint16_t, 256> colour16{};
  std::array<uint32_t, 256> colour32{};
  // Smoothing: mix of two indices, 256 x 256, for the surface's pixel size.
  std::vector<uint8_t> mix8;
  std::vector<uint16_t> mix16;
  std::vector<uint32_t> mix32;
};

uint16_t ToRgb565(uint32_t r, uint32_t g, uint32_t b);
uint16_t ToRgb555(uint32_t r, uint32_t g, uint32_t b);

// The palette in the surface's pixel format.
void BuildColourTables(SurfaceFormat format, const uint8_t *rgb, Tables &tables);

// For 8-bit surfaces: the index nearest to the average colour of each pair (components
// averaged with integer division, distance the sum of squared differences, candidates
// taken in order of red so that the first of equally near entries in that order wins);
// mix(i, i) = i.
void BuildNearestMixTable(const uint8_t *rgb, std::vector<uint8_t> &mix);

// For 16- and 32-bit surfaces: the average of the two colours, each component's lowest
// bit dropped before adding, in the surface's format.
void BuildAverageMixTable(SurfaceFormat format, const uint8_t *rgb, Tables &tables);

}  // namespace orv::blit
