// The SSE2 row converter: 16 pixels per step. The fixed-point terms are computed as
// the tables hold them: each chrominance term as ±floor(|c| × factor / 32768) from an
// unsigned high multiply, so that truncation toward zero comes out exact, and Y' from
// the luma clamped to 16..235. Sums are limited to 0..255 by the saturating pack.
// Grey rows and the partial groups at both ends go through the portable converter.
#include "zelm/decoder/yuv_rows.h"

#if ZELM_YUV_HAVE_X86

#include <emmintrin.h>

#include <utility>

#include "zelm/decoder/yuv_tables.h"

namespace zelm::yuv {
namespace {

constexpr uint32_t kStep = 16;
// 66101 does not fit 16 bits: floor(|c| × 66101 / 32768) = 2|c| + floor(|c| × 565 / 32768).
constexpr int32_t kCbToBlueRemainder = kCbToBlueFactor - 2 * kFixedOne;

inline __m128i Const16(int32_t v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }

// (x ^ sign) - sign: x when sign is 0, -x when sign is all ones.
inline __m128i ApplySign(__m128i x, __m128i sign) { return _mm_sub_epi16(_mm_xor_si128(x, sign), sign); }

struct ChromaTerms {
  __m128i red, green, blue;  // 8 lanes each, one per chrominance sample
};

inline ChromaTerms Terms(const uint8_t *cr, const uint8_t *cb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(cr)), zero),
                                  Const16(kChromaZero));
  const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(cb)), zero),
                                  Const16(kChromaZero));
  const __m128i v_sign = _mm_srai_epi16(v, 15), u_sign = _mm_srai_epi16(u, 15);
  // Twice the magnitude, so that the high half of the product is the product / 32768.
  const __m128i v2 = _mm_slli_epi16(ApplySign(v, v_sign), 1);
  const __m128i u2 = _mm_slli_epi16(ApplySign(u, u_sign), 1);
  ChromaTerms t;
  t.red = ApplySign(_mm_mulhi_epu16(v2, Const16(kCrToRedFactor)), v_sign);
  const __m128i vg = ApplySign(_mm_mulhi_epu16(v2, Const16(kCrToGreenFactor)), v_sign);
  const __m128i ug = ApplySign(_mm_mulhi_epu16(u2, Const16(kCbToGreenFactor)), u_sign);
  t.green = _mm_sub_epi16(zero, _mm_add_epi16(vg, ug));  // the green terms fall as the chroma rises
  t.blue = ApplySign(_mm_add_epi16(u2, _mm_mulhi_epu16(u2, Const16(kCbToBlueRemainder))), u_sign);
  return t;
}

// 16 clamped bytes of luma + term, the term given per chrominance sample.
inline __m128i Channel(__m128i luma_lo, __m128i luma_hi, __m128i term) {
  return _mm_packus_epi16(_mm_add_epi16(luma_lo, _mm_unpacklo_epi16(term, term)),
                          _mm_add_epi16(luma_hi, _mm_unpackhi_epi16(term, term)));
}

inline void Store(uint32_t *dst, __m128i pixels) { _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), pixels); }

template <bool kDouble>
inline void StoreFour(uint32_t *&dst, __m128i p) {
  if constexpr (kDouble) {
    Store(dst, _mm_unpacklo_epi32(p, p));
    Store(dst + 4, _mm_unpackhi_epi32(p, p));
    dst += 8;
  } else {
    Store(dst, p);
    dst += 4;
  }
}

template <bool kDouble, bool kSwap, bool kAlpha>
void Groups(const RowSource &src, uint32_t x, uint32_t groups, uint32_t *dst) {
  const __m128i zero = _mm_setzero_si128();
  for (; groups > 0; --groups, x += kStep) {
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src.y + x));
    y = _mm_subs_epu8(_mm_min_epu8(_mm_max_epu8(y, _mm_set1_epi8(kBlackLuma)),
                                   _mm_set1_epi8(static_cast<char>(kWhiteLuma))),
                      _mm_set1_epi8(kBlackLuma));
    const __m128i luma_lo = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(y, zero), 1), Const16(kLumaFactor));
    const __m128i luma_hi = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpackhi_epi8(y, zero), 1), Const16(kLumaFactor));
    const ChromaTerms t = Terms(src.cr + x / 2, src.cb + x / 2);
    __m128i red = Channel(luma_lo, luma_hi, t.red);
    const __m128i green = Channel(luma_lo, luma_hi, t.green);
    __m128i blue = Channel(luma_lo, luma_hi, t.blue);
    if constexpr (kSwap) std::swap(red, blue);
    __m128i alpha = zero;
    if constexpr (kAlpha) alpha = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src.alpha + x));
    const __m128i bg_lo = _mm_unpacklo_epi8(blue, green), bg_hi = _mm_unpackhi_epi8(blue, green);
    const __m128i ra_lo = _mm_unpacklo_epi8(red, alpha), ra_hi = _mm_unpackhi_epi8(red, alpha);
    StoreFour<kDouble>(dst, _mm_unpacklo_epi16(bg_lo, ra_lo));
    StoreFour<kDouble>(dst, _mm_unpackhi_epi16(bg_lo, ra_lo));
    StoreFour<kDouble>(dst, _mm_unpacklo_epi16(bg_hi, ra_hi));
    StoreFour<kDouble>(dst, _mm_unpackhi_epi16(bg_hi, ra_hi));
  }
}

template <bool kDouble, bool kSwap>
void GroupsAlpha(const RowSource &src, uint32_t x, uint32_t groups, uint32_t *dst) {
  src.alpha ? Groups<kDouble, kSwap, true>(src, x, groups, dst) : Groups<kDouble, kSwap, false>(src, x, groups, dst);
}

}  // namespace

void ConvertRowSse2(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &o, uint32_t *dst) {
  if (o.grey) return ConvertRowPortable(src, x0, count, o, dst);
  const uint32_t scale = o.double_width ? 2 : 1;
  // An odd first column has its chrominance sample to itself.
  const uint32_t head = (x0 & 1) && count > 0 ? 1 : 0;
  ConvertRowPortable(src, x0, head, o, dst);
  const uint32_t groups = (count - head) / kStep;
  const uint32_t x = x0 + head;
  uint32_t *out = dst + head * scale;
  if (o.double_width) {
    o.swap_red_blue ? GroupsAlpha<true, true>(src, x, groups, out) : GroupsAlpha<true, false>(src, x, groups, out);
  } else {
    o.swap_red_blue ? GroupsAlpha<false, true>(src, x, groups, out) : GroupsAlpha<false, false>(src, x, groups, out);
  }
  const uint32_t done = head + groups * kStep;
  ConvertRowPortable(src, x0 + done, count - done, o, dst + done * scale);
}

}  // namespace zelm::yuv

#endif
