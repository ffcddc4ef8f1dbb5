/*
 * Works in two passes: the first writes the rows of the kept field from in, the second fills the
 * rows between them from those finished rows of out. The dropped field therefore reaches the
 * result only through the optional blend. Nothing is kept between calls.
 */
#include "orvutil/picture/deinterlace.h"

#include <cstring>

namespace orv::picture {
namespace {

// Byte-wise (a + b) / 2 and (3a + b) / 4 on four bytes at a time, with no carries
// between bytes.
uint32_t Average(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// Each byte is worked out alone, and 3k + o is at most 1020, so the quotient fits a byte: kept 200
// and other 100 give 700 / 4 = 175.
uint32_t Blend31(uint32_t kept, uint32_t other) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t k = (kept >> shift) & 0xFF, o = (other >> shift) & 0xFF;
    out |= ((3 * k + o) / 4) << shift;
  }
  return out;
}

const uint32_t *RowOf(const uint8_t *base, ptrdiff_t pitch, uint32_t y) {
  // y is made signed before the multiplication so that a negative pitch steps backward in memory.
  return reinterpret_cast<const uint32_t *>(base + static_cast<ptrdiff_t>(y) * pitch);
}
uint32_t *RowOf(uint8_t *base, ptrdiff_t pitch, uint32_t y) {
  return reinterpret_cast<uint32_t *>(base + static_cast<ptrdiff_t>(y) * pitch);
}

}  // namespace

void Deinterlace(const uint8_t *in, ptrdiff_t in_pitch, uint8_t *out, ptrdiff_t out_pitch, uint32_t width,
                 uint32_t height, uint32_t mode) {
  // A field value other than 2 keeps the even rows.
  const uint32_t kept_parity = (mode & kDeinterlaceFieldMask) == 2 ? 1 : 0;
  const bool blend = (mode & kDeinterlaceBlend) != 0;
  // Kept rows first: the missing ones are made from them (blended or not).
  for (uint32_t y = kept_parity; y < height; y += 2) {
    const uint32_t *kept = RowOf(in, in_pitch, y);
    uint32_t *dst = RowOf(out, out_pitch, y);
    if (!blend) {
      std::memcpy(dst, kept, size_t{width} * 4);
      continue;
    }
    const uint32_t *other = RowOf(in, in_pitch, y + 1 < height ? y + 1 : y - 1);
    for (uint32_t x = 0; x < width; ++x) dst[x] = Blend31(kept[x], other[x]);
  }
  // These rows read out, not in, so the loop above must have finished. In a frame of 4 rows that
  // keeps the even ones, row 3 has nothing below it and copies row 2.
  for (uint32_t y = 1 - kept_parity; y < height; y += 2) {
    uint32_t *dst = RowOf(out, out_pitch, y);
    const bool has_above = y > 0, has_below = y + 1 < height;
    if (has_above && has_below) {
      const uint32_t *above = RowOf(out, out_pitch, y - 1), *below = RowOf(out, out_pitch, y + 1);
      for (uint32_t x = 0; x < width; ++x) dst[x] = Average(above[x], below[x]);
    } else {
      std::memcpy(dst, RowOf(out, out_pitch, has_above ? y - 1 : y + 1), size_t{width} * 4);
    }
  }
}

}  // namespace orv::picture
