// SSE2 row kernels: doubling is an interleave of a register with itself, 16 source
// pixels at a time for 8-bit surfaces; 16- and 32-bit surfaces look the colours up
// first and interleave the looked-up values.
#include <emmintrin.h>

#include <cstring>

#include "player/blit/rows.h"

namespace orv::blit {
namespace {

void Doubled8(const uint8_t *src, int n, uint8_t *dst, const uint8_t *) {
  int x = 0;
  // A vector step runs only while 16 whole pixels remain, so nothing is read or written past the
  // row. With n = 37 it handles pixels 0 to 31 and the loop below handles 32 to 36.
  for (; x + 16 <= n; x += 16) {
    // The unaligned load and stores are needed because a rectangle may start at any column.
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
    // Interleaving v with itself turns a, b, c into a, a, b, b, c, c. The low half yields the
    // first 8 source pixels doubled, the high half the other 8.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x), _mm_unpacklo_epi8(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x + 16), _mm_unpackhi_epi8(v, v));
  }
  for (; x < n; ++x) dst[2 * x] = dst[2 * x + 1] = src[x];
}

void Doubled16(const uint8_t *src, int n, uint16_t *dst, const uint16_t *colour) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    // setr puts its first argument in the lowest lane, which keeps the pixels in left-to-right
    // order in memory. The casts to short keep the 16 bits unchanged.
    __m128i v = _mm_setr_epi16(static_cast<short>(colour[src[x]]), static_cast<short>(colour[src[x + 1]]),
                               static_cast<short>(colour[src[x + 2]]), static_cast<short>(colour[src[x + 3]]),
                               static_cast<short>(colour[src[x + 4]]), static_cast<short>(colour[src[x + 5]]),
                               static_cast<short>(colour[src[x + 6]]), static_cast<short>(colour[src[x + 7]]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x), _mm_unpacklo_epi16(v, v));
    // dst counts 16-bit pixels here, so an offset of 8 is the 16 bytes of one register.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x + 8), _mm_unpackhi_epi16(v, v));
  }
  for (; x < n; ++x) dst[2 * x] = dst[2 * x + 1] = colour[src[x]];
}

void Doubled32(const uint8_t *src, int n, uint32_t *dst, const uint32_t *colour) {
  int x = 0;
  // Four colours fill a register; with n = 10, pixels 8 and 9 are left to the loop at the end.
  for (; x + 4 <= n; x += 4) {
    __m128i v = _mm_setr_epi32(static_cast<int>(colour[src[x]]), static_cast<int>(colour[src[x + 1]]),
                               static_cast<int>(colour[src[x + 2]]), static_cast<int>(colour[src[x + 3]]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x), _mm_unpacklo_epi32(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * x + 4), _mm_unpackhi_epi32(v, v));
  }
  for (; x < n; ++x) dst[2 * x] = dst[2 * x + 1] = colour[src[x]];
}

}  // namespace

// Only doubling has a vector version, so the 1x kernel in each of these pairs is the portable one.
template <>
RowKernels<uint8_t> Sse2Rows<uint8_t>() {
  return {PortableRows<uint8_t>().one, Doubled8};
}
template <>
RowKernels<uint16_t> Sse2Rows<uint16_t>() {
  return {PortableRows<uint16_t>().one, Doubled16};
}
template <>
RowKernels<uint32_t> Sse2Rows<uint32_t>() {
  return {PortableRows<uint32_t>().one, Doubled32};
}

}  // namespace orv::blit
