// The inverse transform eight lanes at a time: the column pass runs on the eight
// columns at once, the row pass on the transposed block. 32-bit lanes wrap and shift
// exactly as the portable version's registers, so the values are the same.
#include "platform/cpu_features.h"
#include "zelm/format/idct.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace zelm {
namespace {

// Computes the inverse transform with AVX2 where the processor has it and falls back to the
// portable routine elsewhere. Each vector holds one row, so lane-wise arithmetic transforms all
// columns together; a transpose before and after the second pass lets the same routine handle the
// rows. The attribute enables AVX2 for single functions, so the selecting function can still run
// on processors without it.
#define ORV_AVX2 __attribute__((target("avx2")))

// mullo keeps the low 32 bits of each product, matching the unsigned multiply of the portable
// version.
ORV_AVX2 inline __m256i Scaled(__m256i v, int32_t factor) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(factor)), 11);
}

// The 1-D transform of s[0..7] in every lane.
ORV_AVX2 inline void Transform(__m256i s[8]) {
  // Works in place: every intermediate is computed before the first store to s, since the outputs
  // overwrite the inputs. The order of shifts and sums must follow the portable Transform, as
  // moving a term inside a shift would change the rounding.
  const __m256i e = _mm256_add_epi32(_mm256_add_epi32(s[0], s[2]), _mm256_add_epi32(s[4], s[6]));
  const __m256i odd = _mm256_add_epi32(_mm256_add_epi32(s[1], s[3]), _mm256_add_epi32(s[5], s[7]));
  const __m256i a = Scaled(_mm256_sub_epi32(_mm256_add_epi32(s[1], s[5]), _mm256_add_epi32(s[3], s[7])), 3784);
  const __m256i b = _mm256_sub_epi32(_mm256_sub_epi32(Scaled(_mm256_sub_epi32(s[2], s[6]), 2896), s[2]), s[6]);
  const __m256i d = _mm256_sub_epi32(s[0], s[4]);
  const __m256i h = _mm256_sub_epi32(_mm256_add_epi32(s[0], s[4]), _mm256_add_epi32(s[2], s[6]));
  const __m256i w = _mm256_sub_epi32(_mm256_add_epi32(Scaled(_mm256_sub_epi32(s[3], s[5]), 5352), a), odd);
  const __m256i u =
      _mm256_sub_epi32(Scaled(_mm256_sub_epi32(_mm256_add_epi32(s[1], s[7]), _mm256_add_epi32(s[3], s[5])), 2896), w);
  const __m256i z = _mm256_sub_epi32(_mm256_add_epi32(u, Scaled(_mm256_sub_epi32(s[1], s[7]), 2217)), a);
  s[0] = _mm256_add_epi32(e, odd);
  s[7] = _mm256_sub_epi32(e, odd);
  s[1] = _mm256_add_epi32(_mm256_add_epi32(w, b), d);
  s[6] = _mm256_sub_epi32(_mm256_add_epi32(b, d), w);
  s[2] = _mm256_sub_epi32(_mm256_add_epi32(u, d), b);
  s[5] = _mm256_sub_epi32(_mm256_sub_epi32(d, b), u);
  s[4] = _mm256_add_epi32(z, h);
  s[3] = _mm256_sub_epi32(h, z);
}

// Turns lane j of vector i into lane i of vector j. The unpacks work within 128-bit halves, so the
// halves are joined last. With rows a to h, t[0] is a0 b0 a1 b1 | a4 b4 a5 b5 and q[0] is a0 b0 c0
// d0 | a4 b4 c4 d4.
ORV_AVX2 inline void Transpose(__m256i r[8]) {
  __m256i t[8], q[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    q[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    q[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    q[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    q[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    // 0x20 joins the two low halves, giving a0 to h0 for r[0]; 0x31 joins the high ones, giving a4
    // to h4 for r[4].
    r[i] = _mm256_permute2x128_si256(q[i], q[i + 4], 0x20);
    r[i + 4] = _mm256_permute2x128_si256(q[i], q[i + 4], 0x31);
  }
}

// The eight rows of the block before the store: (T(rows) of T(columns) + 127) >> 8.
ORV_AVX2 inline void Rows(const Coefficients &coef, const std::array<int32_t, 64> &factors, __m256i s[8]) {
  for (int u = 0; u < 8; ++u) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(coef.data() + 8 * u));
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(factors.data() + 8 * u));
    s[u] = _mm256_srai_epi32(_mm256_mullo_epi32(c, f), 11);
  }
  Transform(s);  // a column of zeros past s_0 gives s_0 throughout, as the shortcut does
  Transpose(s);
  Transform(s);
  Transpose(s);
  const __m256i round = _mm256_set1_epi32(127);
  for (int u = 0; u < 8; ++u) s[u] = _mm256_srai_epi32(_mm256_add_epi32(s[u], round), 8);
}

// Rows r and r + 1 as the 16-bit values of their low bytes, in order.
ORV_AVX2 inline __m256i LowWords(__m256i a, __m256i b) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low)), 0xD8);
}

// Rows 4h..4h+3 as their low bytes, in order: 32 bytes, 8 per row.
ORV_AVX2 inline __m256i LowBytes(const __m256i s[8], int h) {
  const __m256i first = LowWords(s[4 * h], s[4 * h + 1]), second = LowWords(s[4 * h + 2], s[4 * h + 3]);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// Four rows of eight bytes, pitch apart, as one register and back.
ORV_AVX2 inline __m128i TwoRows(const uint8_t *p, int32_t pitch) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + pitch)));
}

ORV_AVX2 inline __m256i LoadRows(const uint8_t *p, int32_t pitch) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(TwoRows(p, pitch)), TwoRows(p + 2 * pitch, pitch), 1);
}

ORV_AVX2 inline void StoreTwoRows(uint8_t *p, int32_t pitch, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(p + pitch), _mm_srli_si128(v, 8));
}

ORV_AVX2 inline void StoreRows(uint8_t *p, int32_t pitch, __m256i v) {
  StoreTwoRows(p, pitch, _mm256_castsi256_si128(v));
  StoreTwoRows(p + 2 * pitch, pitch, _mm256_extracti128_si256(v, 1));
}

}  // namespace

ORV_AVX2 void InverseTransformAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors,
                                   BlockValues &out) {
  __m256i s[8];
  Rows(coef, factors, s);
  for (int u = 0; u < 8; ++u) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out.data() + 8 * u), s[u]);
}

ORV_AVX2 void TransformPutAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst,
                               int32_t pitch) {
  __m256i s[8];
  Rows(coef, factors, s);
  StoreRows(dst, pitch, LowBytes(s, 0));
  StoreRows(dst + 4 * pitch, pitch, LowBytes(s, 1));
}

// Bytes add with wrap-around: the low 8 bits of prediction + value.
ORV_AVX2 void TransformAddAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst,
                               int32_t pitch) {
  __m256i s[8];
  Rows(coef, factors, s);
  for (int h = 0; h < 2; ++h) {
    uint8_t *p = dst + 4 * h * pitch;
    StoreRows(p, pitch, _mm256_add_epi8(LoadRows(p, pitch), LowBytes(s, h)));
  }
}

// The processor is queried on each call, so a caller can keep the pointer rather than ask per
// block.
InverseTransformFn BestInverseTransform() {
  InverseTransformFn transform = InverseTransform;
  if (orv::platform::CpuFeatures() & orv::platform::kCpuAvx2) transform = InverseTransformAvx2;
  return transform;
}

TransformStores BestTransformStores() {
  TransformStores stores{TransformPut, TransformAdd};
  if (orv::platform::CpuFeatures() & orv::platform::kCpuAvx2) stores = {TransformPutAvx2, TransformAddAvx2};
  return stores;
}

}  // namespace zelm
#else
namespace zelm {
void InverseTransformAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, BlockValues &out) {
  InverseTransform(coef, factors, out);
}
InverseTransformFn BestInverseTransform() { return InverseTransform; }
void TransformPutAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch) {
  TransformPut(coef, factors, dst, pitch);
}
void TransformAddAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch) {
  TransformAdd(coef, factors, dst, pitch);
}
TransformStores BestTransformStores() { return {TransformPut, TransformAdd}; }
}  // namespace zelm
#endif
