// Placement of new palette colours into the palette window so that the frame on
// screen changes as little as possible when the palette is switched.
//
// Entry s of the window costs usage[s] * distance to change, where usage counts the
// screen's pixels of that entry. Two greedy assignments are built (one that places first
// the colour whose cheapest free entry is dearest, one that fills first the entry whose
// cheapest colour is dearest); the one that changes the screen less is kept.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "orvutil/palette/box_reduction.h"

namespace orv::palette {

// round(sqrt(10000 * squared 8-bit distance)): the distance in hundredths.
uint16_t ColourDistance(const uint8_t *a, const uint8_t *b);

struct Placement {
  std::vector<uint8_t> palette;  // 768 bytes
  uint64_t change_cost = 0;
};

// Both assignments, for tests and for the choice below. The window is [first,
// first + size) with size >= colours.size().
Placement AssignDearestColourFirst(const uint8_t *current, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                                   const std::array<uint64_t, 256> &usage);
Placement AssignDearestEntryFirst(const uint8_t *current, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                                  const std::array<uint64_t, 256> &usage);

// Writes the cheaper of the two (the second on equal cost) into palette.
void PlaceColours(uint8_t *palette, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                  const std::array<uint64_t, 256> &usage);

}  // namespace orv::palette
