// SSE2 and AVX2 forms of the resampling loops. A pixel's four channel sums sit in one
// AVX register (or two SSE2 registers); several pixels are summed side by side so that
// the additions of one do not wait for another's. Each channel still adds its products in
// tap order, so the sums equal the portable ones bit for bit.
#include "orvutil/picture/resample_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace orv::picture {
namespace {

// ---- SSE2 ------------------------------------------------------------------------

inline int Load32(const uint8_t *p) {
  int v;
  // memcpy allows any alignment, which a direct int read would not.
  std::memcpy(&v, p, 4);
  return v;
}

// Interleaving with zero twice widens each unsigned byte to a 32-bit lane without sign extension,
// so 200 stays 200.
void ToChannelsSse2(const uint8_t *pixels, uint32_t count, double *channels) {
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t i = 0; i < count; ++i) {
    __m128i bytes = _mm_cvtsi32_si128(Load32(pixels + 4 * size_t{i}));
    __m128i words = _mm_unpacklo_epi8(bytes, zero);
    __m128i dwords = _mm_unpacklo_epi16(words, zero);
    _mm_storeu_pd(channels + 4 * size_t{i}, _mm_cvtepi32_pd(dwords));
    // The conversion reads only the two low lanes, so 0x0E first moves lanes 2 and 3 (red and
    // fourth) down.
    _mm_storeu_pd(channels + 4 * size_t{i} + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(dwords, 0x0E)));
  }
}

void HorizontalSse2(const double *channels, const AxisWeights &axis, uint32_t c0, uint32_t c1, double *out) {
  const double *weights = axis.weight.data();
  const uint32_t *sources = axis.source.data();
  for (uint32_t c = c0; c < c1; ++c) {
    // One register sums blue and green, the other red and the fourth byte; both take their taps in
    // the same order as the portable loop.
    __m128d bg = _mm_setzero_pd(), ra = _mm_setzero_pd();
    for (uint32_t t = axis.first[c]; t < axis.first[c + 1]; ++t) {
      const __m128d w = _mm_set1_pd(weights[t]);
      const double *p = channels + 4 * size_t{sources[t]};
      bg = _mm_add_pd(bg, _mm_mul_pd(w, _mm_loadu_pd(p)));
      ra = _mm_add_pd(ra, _mm_mul_pd(w, _mm_loadu_pd(p + 2)));
    }
    double *o = out + 4 * size_t{c - c0};
    _mm_storeu_pd(o, bg);
    _mm_storeu_pd(o + 2, ra);
  }
}

// Must agree with ChannelByte for every sum: 127.5 becomes 127.999999 and truncates to 127, while
// 127.6 becomes 128.099999 and gives 128.
__m128i RoundToInts(__m128d lo, __m128d hi) {
  // ChannelByte on two pairs of sums: clamp below at 0, take 255 from 254.5.
  const __m128d bias = _mm_set1_pd(0.499999), top = _mm_set1_pd(254.5), full = _mm_set1_pd(255.0);
  const __m128d zero = _mm_setzero_pd();
  // Clamping after the bias is added still matches ChannelByte: a sum of -0.2 becomes 0.299999,
  // which truncates to 0, as does anything clamped.
  __m128d tl = _mm_max_pd(_mm_add_pd(lo, bias), zero), th = _mm_max_pd(_mm_add_pd(hi, bias), zero);
  // The test uses the sums without the bias. 254.5 plus the bias is 254.999999 and would truncate
  // to 254, where ChannelByte gives 255.
  __m128d ml = _mm_cmpge_pd(lo, top), mh = _mm_cmpge_pd(hi, top);
  // Selects 255 where the mask is set and the biased sum elsewhere. Doing this before the
  // conversion also keeps large sums out of it, which would not fit an int.
  tl = _mm_or_pd(_mm_and_pd(ml, full), _mm_andnot_pd(ml, tl));
  th = _mm_or_pd(_mm_and_pd(mh, full), _mm_andnot_pd(mh, th));
  // Each conversion leaves its two integers in the low half, so joining the low halves gives blue,
  // green, red, fourth.
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(tl), _mm_cvttpd_epi32(th));
}

// The saturating packs change nothing here, as the lanes are already 0 to 255. The first lane ends
// in the lowest byte, the layout that Vertical builds with shifts.
uint32_t PackPixel(__m128i ints) {
  __m128i words = _mm_packs_epi32(ints, ints);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

void VerticalSse2(const double *const *rows, const double *weights, uint32_t taps, uint32_t count, uint32_t *out) {
  for (uint32_t k = 0; k < count; ++k) {
    __m128d bg = _mm_setzero_pd(), ra = _mm_setzero_pd();
    for (uint32_t t = 0; t < taps; ++t) {
      const __m128d w = _mm_set1_pd(weights[t]);
      const double *p = rows[t] + 4 * size_t{k};
      bg = _mm_add_pd(bg, _mm_mul_pd(w, _mm_loadu_pd(p)));
      ra = _mm_add_pd(ra, _mm_mul_pd(w, _mm_loadu_pd(p + 2)));
    }
    out[k] = PackPixel(RoundToInts(bg, ra));
  }
}

// ---- AVX2 ------------------------------------------------------------------------

__attribute__((target("avx2"))) void ToChannelsAvx2(const uint8_t *pixels, uint32_t count, double *channels) {
  // The target attribute lets this function use AVX2 even if the rest is built for less, so it may
  // run only on a processor that has it.
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    // Sixteen bytes are exactly four pixels, so the load stays within the count given.
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 4 * size_t{i}));
    __m256i wide = _mm256_cvtepu8_epi32(four);  // two pixels' channels as 32-bit lanes
    // The widening reads only the low eight bytes; the shift brings pixels 2 and 3 there.
    __m256i next = _mm256_cvtepu8_epi32(_mm_srli_si128(four, 8));
    double *o = channels + 4 * size_t{i};
    _mm256_storeu_pd(o, _mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)));
    _mm256_storeu_pd(o + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)));
    _mm256_storeu_pd(o + 8, _mm256_cvtepi32_pd(_mm256_castsi256_si128(next)));
    _mm256_storeu_pd(o + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(next, 1)));
  }
  for (; i < count; ++i) {
    __m128i one = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(Load32(pixels + 4 * size_t{i})));
    _mm256_storeu_pd(channels + 4 * size_t{i}, _mm256_cvtepi32_pd(one));
  }
}

// One pixel's four channel sums, continued over taps [t, end).
__attribute__((target("avx2"))) inline __m256d AddTaps(__m256d sum, const double *channels, const double *weights,
                                                       const uint32_t *sources, uint32_t t, uint32_t end) {
  // With t equal to end the sum comes back unchanged, which is the usual case for columns that
  // have no taps beyond the common count.
  for (; t < end; ++t) {
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(weights[t]),
                                           _mm256_loadu_pd(channels + 4 * size_t{sources[t]})));
  }
  return sum;
}

__attribute__((target("avx2"))) void HorizontalAvx2(const double *channels, const AxisWeights &axis, uint32_t c0,
                                                    uint32_t c1, double *out) {
  const double *weights = axis.weight.data();
  const uint32_t *sources = axis.source.data();
  const uint32_t *first = axis.first.data();
  uint32_t c = c0;
  // Four columns at a time: four independent chains of additions keep the adder busy.
  for (; c + 4 <= c1; c += 4) {
    const uint32_t t0 = first[c], t1 = first[c + 1], t2 = first[c + 2], t3 = first[c + 3], t4 = first[c + 4];
    // All four columns can step together only as far as the shortest one has taps. With 4, 3, 4
    // and 4 taps, common is 3 and AddTaps adds the fourth tap of columns 0, 2 and 3.
    const uint32_t common = std::min(std::min(t1 - t0, t2 - t1), std::min(t3 - t2, t4 - t3));
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    for (uint32_t j = 0; j < common; ++j) {
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_set1_pd(weights[t0 + j]),
                                           _mm256_loadu_pd(channels + 4 * size_t{sources[t0 + j]})));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_set1_pd(weights[t1 + j]),
                                           _mm256_loadu_pd(channels + 4 * size_t{sources[t1 + j]})));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_set1_pd(weights[t2 + j]),
                                           _mm256_loadu_pd(channels + 4 * size_t{sources[t2 + j]})));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_set1_pd(weights[t3 + j]),
                                           _mm256_loadu_pd(channels + 4 * size_t{sources[t3 + j]})));
    }
    double *o = out + 4 * size_t{c - c0};
    // Continues from the partial sum instead of summing the leftover taps apart and adding them
    // in: a different grouping of additions could round differently and break equality with the
    // portable form.
    _mm256_storeu_pd(o, AddTaps(s0, channels, weights, sources, t0 + common, t1));
    _mm256_storeu_pd(o + 4, AddTaps(s1, channels, weights, sources, t1 + common, t2));
    _mm256_storeu_pd(o + 8, AddTaps(s2, channels, weights, sources, t2 + common, t3));
    _mm256_storeu_pd(o + 12, AddTaps(s3, channels, weights, sources, t3 + common, t4));
  }
  // The last one to three columns, each summed from zero by itself.
  for (; c < c1; ++c) {
    _mm256_storeu_pd(out + 4 * size_t{c - c0},
                     AddTaps(_mm256_setzero_pd(), channels, weights, sources, first[c], first[c + 1]));
  }
}

// The same rounding as RoundToInts, with all four channels in one register.
__attribute__((target("avx2"))) __m128i RoundToIntsAvx2(__m256d sums) {
  const __m256d bias = _mm256_set1_pd(0.499999), top = _mm256_set1_pd(254.5), full = _mm256_set1_pd(255.0);
  __m256d t = _mm256_max_pd(_mm256_add_pd(sums, bias), _mm256_setzero_pd());
  // The mask comes from the unbiased sums, as in the SSE2 form; lanes at 254.5 or more take 255.
  t = _mm256_blendv_pd(t, full, _mm256_cmp_pd(sums, top, _CMP_GE_OQ));
  return _mm256_cvttpd_epi32(t);
}

__attribute__((target("avx2"))) void VerticalAvx2(const double *const *rows, const double *weights, uint32_t taps,
                                                  uint32_t count, uint32_t *out) {
  uint32_t k = 0;
  // Four pixels are 16 doubles, so each tap reads offsets 0, 4, 8 and 12 of its row. One broadcast
  // weight serves all four sums.
  for (; k + 4 <= count; k += 4) {
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(),
            s3 = _mm256_setzero_pd();
    for (uint32_t t = 0; t < taps; ++t) {
      const __m256d w = _mm256_set1_pd(weights[t]);
      const double *p = rows[t] + 4 * size_t{k};
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(w, _mm256_loadu_pd(p)));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(w, _mm256_loadu_pd(p + 4)));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(w, _mm256_loadu_pd(p + 8)));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(w, _mm256_loadu_pd(p + 12)));
    }
    // These are 128-bit packs, so pixels stay in order: w01 holds pixels 0 and 1, w23 holds 2 and
    // 3, and the byte pack below puts all 16 channels in sequence.
    __m128i w01 = _mm_packs_epi32(RoundToIntsAvx2(s0), RoundToIntsAvx2(s1));
    __m128i w23 = _mm_packs_epi32(RoundToIntsAvx2(s2), RoundToIntsAvx2(s3));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(w01, w23));
  }
  // Up to three remaining pixels, packed one at a time as PackPixel does.
  for (; k < count; ++k) {
    __m256d s = _mm256_setzero_pd();
    for (uint32_t t = 0; t < taps; ++t) {
      s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(weights[t]), _mm256_loadu_pd(rows[t] + 4 * size_t{k})));
    }
    __m128i ints = RoundToIntsAvx2(s);
    __m128i words = _mm_packs_epi32(ints, ints);
    out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
}

}  // namespace

ResampleKernels Sse2ResampleKernels() { return {ToChannelsSse2, HorizontalSse2, VerticalSse2}; }
ResampleKernels Avx2ResampleKernels() { return {ToChannelsAvx2, HorizontalAvx2, VerticalAvx2}; }

}  // namespace orv::picture

#else

namespace orv::picture {
// On other processors both names still link and lead to the portable loops, so ResampleKernelsFor
// needs no condition of its own.
ResampleKernels Sse2ResampleKernels() { return PortableResampleKernels(); }
ResampleKernels Avx2ResampleKernels() { return PortableResampleKernels(); }
}  // namespace orv::picture

#endif
