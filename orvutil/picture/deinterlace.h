// Deinterlacing of a 32-bit frame: one field is kept and the other rebuilt from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::picture {

// The deinterlace mode: bits 0-2 choose the field (1 keeps the first, the even rows
// counted from 0; 2 keeps the second, the odd rows), bit 3 blends the fields.
inline constexpr uint32_t kDeinterlaceFieldMask = 7;
inline constexpr uint32_t kDeinterlaceBlend = 8;
inline constexpr uint32_t kDeinterlaceBlendOnly = kDeinterlaceBlend;

// The mode that the reader's open flags 0x800, 0x1000 and 0x2000 ask for.
inline constexpr uint32_t DeinterlaceModeFromFlags(uint32_t flags) {
  return ((flags & 0x800u) ? 1u : 0u) | ((flags & 0x1000u) ? 2u : 0u) | ((flags & 0x2000u) ? kDeinterlaceBlend : 0u);
}
inline constexpr bool HasFieldSelection(uint32_t mode) { return (mode & 3u) != 0; }

// Writes the deinterlaced frame (width x height 32-bit pixels, pitches in bytes) to out.
// Rows of the dropped field become the byte-wise average of the kept rows above and
// below, or a copy of the one kept row at an edge. With the blend bit each kept row is
// first mixed (3 : 1) with its neighbour of the other field: the row below it, or the
// row above at the bottom edge.
void Deinterlace(const uint8_t *in, ptrdiff_t in_pitch, uint8_t *out, ptrdiff_t out_pitch, uint32_t width,
                 uint32_t height, uint32_t mode);

}  // namespace orv::picture
