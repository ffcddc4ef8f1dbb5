// Eight SADs at once for the motion search: the block against the reference at eight
// neighbouring offsets, each row by two mpsadbw (the row's first four bytes, then its
// last four, against every offset). Sums of a block fit in 16 bits.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "zelm/encoder/sad.h"

namespace zelm::encoder {

__attribute__((target("sse4.1"))) void Sad8x8RowOf8Sse41(const uint8_t *block, int32_t pitch,
                                                          const uint8_t *reference, int32_t reference_pitch,
                                                          uint16_t sads[8]) {
  __m128i sums = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r, block += pitch, reference += reference_pitch) {
    const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i *>(reference));
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block));
    sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_mpsadbw_epu8(ref, row, 0x0), _mm_mpsadbw_epu8(ref, row, 0x5)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(sads), sums);
}

}  // namespace zelm::encoder
#endif
