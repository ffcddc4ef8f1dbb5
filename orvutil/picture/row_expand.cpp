/*
 * Widens rows of 4, 8, 16, 24 or 32 bits per pixel to 32-bit pixels. ExpandRow finds the row,
 * moves to the starting column and hands over to one loop per format; WriteTrueColour repeats that
 * for each row of a rectangle. The vector loops do whole groups and pass the remainder to their
 * scalar counterparts. Nothing here checks columns, rows or palette indexes against the frame.
 */
#include "orvutil/picture/row_expand.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_PICTURE_X86 1
#endif

namespace orv::picture {
namespace {

void Expand4(const FrameView &f, const uint8_t *row, uint32_t x, uint32_t count, uint32_t *out) {
  const uint8_t *pal = f.palette;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = x + i;
    // The even column is the low half of the byte: 0x21 gives index 1, then index 2. Parity is
    // taken from the column in the row, not from i, so x may be odd.
    uint32_t index = (c & 1) ? row[c >> 1] >> 4 : row[c >> 1] & 0x0Fu;
    out[i] = Pack(pal[index * 3], pal[index * 3 + 1], pal[index * 3 + 2]);
  }
}

void Expand8(const FrameView &f, const uint8_t *row, uint32_t count, uint32_t *out) {
  const uint8_t *pal = f.palette;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = row[i];
    out[i] = Pack(pal[index * 3], pal[index * 3 + 1], pal[index * 3 + 2]);
  }
}

void Expand16(const uint8_t *row, uint32_t count, uint32_t *out) {
  for (uint32_t i = 0; i < count; ++i) {
    // Put together from bytes, low one first, so alignment does not matter. Bit 15 is ignored, and
    // full intensity becomes 31 * 8 = 248, not 255.
    uint32_t v = row[2 * i] | (static_cast<uint32_t>(row[2 * i + 1]) << 8);
    out[i] = Pack(((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
  }
}

void Expand24(const uint8_t *row, uint32_t count, uint32_t *out) {
  // The source stores blue, green, red, while Pack takes red first.
  for (uint32_t i = 0; i < count; ++i) out[i] = Pack(row[3 * i + 2], row[3 * i + 1], row[3 * i]);
}

void Expand32(const uint8_t *row, uint32_t count, uint32_t *out, bool keep_fourth) {
  if (keep_fourth) {
    std::memcpy(out, row, size_t{count} * 4);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, row + 4 * size_t{i}, 4);
    out[i] = v & 0x00FFFFFFu;
  }
}

#if ORV_PICTURE_X86
void Expand32Sse2(const uint8_t *row, uint32_t count, uint32_t *out) {
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * size_t{i}));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_and_si128(v, mask));
  }
  // Handles the last zero to three pixels.
  Expand32(row + 4 * size_t{i}, count - i, out + i, false);
}

__attribute__((target("avx2"))) void Expand24Avx2(const uint8_t *row, uint32_t count, uint32_t *out) {
  // Four pixels (12 bytes) per 16-byte load; the last group leaves to the portable loop
  // so that no load reaches past the row.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  uint32_t i = 0;
  // A load reads 16 bytes but uses 12. Six pixels left are 18 bytes, enough; five are only 15, so
  // they go to the scalar loop.
  for (; i + 6 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 3 * size_t{i}));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_shuffle_epi8(v, spread));
  }
  Expand24(row + 3 * size_t{i}, count - i, out + i);
}
#endif

}  // namespace

void ExpandRow(const FrameView &frame, uint32_t y, uint32_t x, uint32_t count, uint32_t *out, bool keep_fourth,
               SimdLevel simd) {
  const uint8_t *row = frame.Row(y);
  switch (frame.bits) {
    // Two pixels share a byte, so x is passed on instead of being added to the row pointer.
    case 4: Expand4(frame, row, x, count, out); return;
    case 8: Expand8(frame, row + x, count, out); return;
    case 16: Expand16(row + 2 * size_t{x}, count, out); return;
    case 24:
#if ORV_PICTURE_X86
      if (simd == SimdLevel::kAvx2) return Expand24Avx2(row + 3 * size_t{x}, count, out);
#endif
      Expand24(row + 3 * size_t{x}, count, out);
      return;
    default:
#if ORV_PICTURE_X86
      // Only clearing the fourth byte has a vector loop; keeping it is a plain memcpy in Expand32.
      if (simd != SimdLevel::kNone && !keep_fourth) return Expand32Sse2(row + 4 * size_t{x}, count, out);
#endif
      Expand32(row + 4 * size_t{x}, count, out, keep_fourth);
      return;
  }
  (void)simd;
}

void WriteTrueColour(const FrameView &frame, Rect rect, uint8_t *out, ptrdiff_t out_pitch, bool keep_fourth,
                     SimdLevel simd) {
  for (uint32_t r = 0; r < rect.height; ++r) {
    ExpandRow(frame, rect.y + r, rect.x, rect.width, reinterpret_cast<uint32_t *>(out + r * out_pitch), keep_fourth,
              simd);
  }
}

}  // namespace orv::picture
