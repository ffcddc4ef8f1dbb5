// SSE2 SAD kernels: two rows of eight bytes per register, psadbw for the sums.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>


#include "zelm/encoder/sad.h"

namespace zelm::encoder {
namespace {

inline __m128i TwoRows(const uint8_t *p, int32_t pitch) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + pitch)));
}

inline uint32_t Total(__m128i sums) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

}  // namespace

uint32_t Sad8x8Sse2(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b) {
  __m128i sums = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2, a += 2 * pitch_a, b += 2 * pitch_b)
    sums = _mm_add_epi64(sums, _mm_sad_epu8(TwoRows(a, pitch_a), TwoRows(b, pitch_b)));
  return Total(sums);
}

uint32_t Sad8x8BoundedSse2(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b, uint32_t limit) {
  // Two rows at a time; stopping a row later than the portable kernel could would
  // change the value returned, so the second row's sum is checked on its own.
  uint32_t sum = 0;
  for (int r = 0; r < 8; r += 2, a += 2 * pitch_a, b += 2 * pitch_b) {
    const __m128i s = _mm_sad_epu8(TwoRows(a, pitch_a), TwoRows(b, pitch_b));
    sum += static_cast<uint32_t>(_mm_cvtsi128_si32(s));
    if (sum > limit) break;
    sum += static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    if (sum > limit) break;
  }
  return sum;
}

// A half-resolution row doubled by unpacking it with itself, against both area rows.
uint32_t ScaledSadSse2(const uint8_t *half, const uint8_t *area, int32_t pitch) {
  __m128i sums = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r, half += 8, area += 2 * pitch) {
    const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(half));
    const __m128i doubled = _mm_unpacklo_epi8(h, h);
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i *>(area));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i *>(area + pitch));
    sums = _mm_add_epi64(sums, _mm_add_epi64(_mm_sad_epu8(top, doubled), _mm_sad_epu8(bottom, doubled)));
  }
  return Total(sums);
}

}  // namespace zelm::encoder
#endif
