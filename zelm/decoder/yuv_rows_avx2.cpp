// The AVX2 row converter: 32 pixels per step, the same arithmetic as the SSE2 one
// (see there) in 256-bit registers. This file is compiled for AVX2 and only called
// when the processor has it; it instantiates no shared templates, so nothing built
// for AVX2 can stand in for code that other files call.
#include "zelm/decoder/yuv_rows.h"

#if ZELM_YUV_HAVE_X86

#include <immintrin.h>

#include "zelm/decoder/yuv_tables.h"

namespace zelm::yuv {
namespace {

constexpr uint32_t kStep = 32;
constexpr int32_t kCbToBlueRemainder = kCbToBlueFactor - 2 * kFixedOne;

inline __m256i Const16(int32_t v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
inline __m256i ApplySign(__m256i x, __m256i sign) { return _mm256_sub_epi16(_mm256_xor_si256(x, sign), sign); }
inline __m256i Load16Bytes(const uint8_t *p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// Each of 16 per-sample terms twice, in pixel order: lanes for pixels 0-15 and 16-31.
struct Doubled {
  __m256i lo, hi;
};
inline Doubled Double(__m256i t) {
  const __m256i a = _mm256_unpacklo_epi16(t, t), b = _mm256_unpackhi_epi16(t, t);
  return {_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31)};
}

// 32 clamped bytes in pixel order.
inline __m256i Channel(__m256i luma_lo, __m256i luma_hi, __m256i term) {
  const Doubled d = Double(term);
  const __m256i packed = _mm256_packus_epi16(_mm256_add_epi16(luma_lo, d.lo), _mm256_add_epi16(luma_hi, d.hi));
  return _mm256_permute4x64_epi64(packed, 0xD8);  // undo the pack's lane interleave
}

inline void Store(uint32_t *dst, __m256i p) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), p); }

// Eight pixels in order; doubled each pixel goes out twice.
inline void StoreEight(uint32_t *&dst, __m256i p, bool doubled) {
  if (doubled) {
    const __m256i a = _mm256_unpacklo_epi32(p, p), b = _mm256_unpackhi_epi32(p, p);
    Store(dst, _mm256_permute2x128_si256(a, b, 0x20));
    Store(dst + 8, _mm256_permute2x128_si256(a, b, 0x31));
    dst += 16;
  } else {
    Store(dst, p);
    dst += 8;
  }
}

void Groups(const RowSource &src, uint32_t x, uint32_t groups, const RowOptions &o, uint32_t *dst) {
  const __m256i zero = _mm256_setzero_si256();
  for (; groups > 0; --groups, x += kStep) {
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src.y + x));
    y = _mm256_subs_epu8(_mm256_min_epu8(_mm256_max_epu8(y, _mm256_set1_epi8(kBlackLuma)),
                                         _mm256_set1_epi8(static_cast<char>(kWhiteLuma))),
                         _mm256_set1_epi8(kBlackLuma));
    const __m256i ylo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(y));
    const __m256i yhi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(y, 1));
    const __m256i luma_lo = _mm256_mulhi_epu16(_mm256_slli_epi16(ylo, 1), Const16(kLumaFactor));
    const __m256i luma_hi = _mm256_mulhi_epu16(_mm256_slli_epi16(yhi, 1), Const16(kLumaFactor));

    const __m256i v = _mm256_sub_epi16(Load16Bytes(src.cr + x / 2), Const16(kChromaZero));
    const __m256i u = _mm256_sub_epi16(Load16Bytes(src.cb + x / 2), Const16(kChromaZero));
    const __m256i v_sign = _mm256_srai_epi16(v, 15), u_sign = _mm256_srai_epi16(u, 15);
    const __m256i v2 = _mm256_slli_epi16(ApplySign(v, v_sign), 1);
    const __m256i u2 = _mm256_slli_epi16(ApplySign(u, u_sign), 1);
    const __m256i red_term = ApplySign(_mm256_mulhi_epu16(v2, Const16(kCrToRedFactor)), v_sign);
    const __m256i vg = ApplySign(_mm256_mulhi_epu16(v2, Const16(kCrToGreenFactor)), v_sign);
    const __m256i ug = ApplySign(_mm256_mulhi_epu16(u2, Const16(kCbToGreenFactor)), u_sign);
    const __m256i green_term = _mm256_sub_epi16(zero, _mm256_add_epi16(vg, ug));
    const __m256i blue_term =
        ApplySign(_mm256_add_epi16(u2, _mm256_mulhi_epu16(u2, Const16(kCbToBlueRemainder))), u_sign);

    const __m256i r = Channel(luma_lo, luma_hi, red_term);
    const __m256i green = Channel(luma_lo, luma_hi, green_term);
    const __m256i b = Channel(luma_lo, luma_hi, blue_term);
    const __m256i red = o.swap_red_blue ? b : r, blue = o.swap_red_blue ? r : b;
    const __m256i alpha = src.alpha ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src.alpha + x)) : zero;

    // In-lane interleaves give pixels 0-3 | 16-19 and so on; the stores put them in order.
    const __m256i bg_lo = _mm256_unpacklo_epi8(blue, green), bg_hi = _mm256_unpackhi_epi8(blue, green);
    const __m256i ra_lo = _mm256_unpacklo_epi8(red, alpha), ra_hi = _mm256_unpackhi_epi8(red, alpha);
    const __m256i q0 = _mm256_unpacklo_epi16(bg_lo, ra_lo), q1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
    const __m256i q2 = _mm256_unpacklo_epi16(bg_hi, ra_hi), q3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
    StoreEight(dst, _mm256_permute2x128_si256(q0, q1, 0x20), o.double_width);
    StoreEight(dst, _mm256_permute2x128_si256(q2, q3, 0x20), o.double_width);
    StoreEight(dst, _mm256_permute2x128_si256(q0, q1, 0x31), o.double_width);
    StoreEight(dst, _mm256_permute2x128_si256(q2, q3, 0x31), o.double_width);
  }
}

}  // namespace

void ConvertRowAvx2(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &o, uint32_t *dst) {
  if (o.grey) return ConvertRowPortable(src, x0, count, o, dst);
  const uint32_t scale = o.double_width ? 2 : 1;
  const uint32_t head = (x0 & 1) && count > 0 ? 1 : 0;
  ConvertRowPortable(src, x0, head, o, dst);
  const uint32_t groups = (count - head) / kStep;
  Groups(src, x0 + head, groups, o, dst + head * scale);
  const uint32_t done = head + groups * kStep;
  // The rest (fewer than 32) in SSE2 steps and then one by one.
  ConvertRowSse2(src, x0 + done, count - done, o, dst + done * scale);
}

}  // namespace zelm::yuv

#endif
