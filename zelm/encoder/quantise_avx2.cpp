// Quantisation four coefficients to a register: 32 x 32 -> 64-bit products, the rounding
// added in 64 bits, and the shift taken as the low word of a logical shift (the
// quotient fits in 32 bits, so its low word is the arithmetic shift's), then the low
// 16 bits sign-extended as the portable version keeps them.
#include <cstdint>

#include "platform/cpu_features.h"
#include "zelm/encoder/forward_transform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace zelm::encoder {
namespace {

constexpr bool FitsLowWords(const QuantTable &table) {
  for (const auto &row : table)
    for (int64_t k : row)
      if (k < 0 || k > INT32_MAX) return false;
  return true;
}
static_assert(FitsLowWords(kIntraQuant) && FitsLowWords(kInterQuant), "K must be its own low signed word");

#define ORV_AVX2 __attribute__((target("avx2")))

// Four values (sign-extended to 64 bits) times their K, rounded and shifted; the
// quotients' low words in the even 32-bit lanes.
ORV_AVX2 inline __m256i Quotients(__m128i values, const int64_t *k) {
  const __m256i products = _mm256_mul_epi32(_mm256_cvtepi32_epi64(values),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(k)));
  return _mm256_srli_epi64(_mm256_add_epi64(products, _mm256_set1_epi64x(kQuantRounding)), kQuantShift);
}

}  // namespace

// K fits in 31 bits (checked above), so the low signed words _mm256_mul_epi32
// multiplies are K itself.
ORV_AVX2 bool QuantiseAvx2(const BlockSamples &transformed, const std::array<int64_t, 64> &k, Coefficients &coef) {
  const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  __m256i ac = _mm256_setzero_si256();
  for (int p = 0; p < 64; p += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(transformed.data() + p));
    const __m256i low = Quotients(_mm256_castsi256_si128(v), k.data() + p);
    const __m256i high = Quotients(_mm256_extracti128_si256(v, 1), k.data() + p + 4);
    // The even lanes of both, in order.
    const __m256i packed = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(low, evens),
                                                     _mm256_permutevar8x32_epi32(high, evens), 0x20);
    const __m256i q = _mm256_srai_epi32(_mm256_slli_epi32(packed, 16), 16);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(coef.data() + p), q);
    ac = _mm256_or_si256(ac, p ? q : _mm256_blend_epi32(q, _mm256_setzero_si256(), 1));  // not the DC
  }
  return !_mm256_testz_si256(ac, ac);
}

QuantiseFn BestQuantiser() {
  return orv::platform::CpuFeatures() & orv::platform::kCpuAvx2 ? QuantiseAvx2 : Quantise;
}

}  // namespace zelm::encoder
#else
namespace zelm::encoder {
bool QuantiseAvx2(const BlockSamples &transformed, const std::array<int64_t, 64> &k, Coefficients &coef) {
  return Quantise(transformed, k, coef);
}
QuantiseFn BestQuantiser() { return Quantise; }
}  // namespace zelm::encoder
#endif
