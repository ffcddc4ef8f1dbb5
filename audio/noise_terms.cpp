/*
 * Measures the squared error left when coefficients are rounded to multiples of a step, storing
 * each term as a float and returning their double-precision sum. The scalar and SSE2 forms follow
 * the same steps per value, and a feature mask decides between them. NoiseBelow tests the returned
 * sum first and adds up the stored terms serially only when that sum is too close to its limit, so
 * both results matter. The caller must pass the reciprocal of the step as inverse.
 */
#include "audio/noise_terms.h"

#include "audio/rounding.h"
#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TAUDIO_HAVE_X86 1
#endif

namespace taudio {

double NoiseTermsPortable(const float *a, uint32_t count, float t, float inverse, float *terms) {
  double sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // With t = 2, a value of 7 scales to 3.5, rounds to 4 and leaves 7 - 8 = -1, a term of 1.
    const float d = a[i] - RoundHalfAway(a[i] * inverse) * t;
    terms[i] = d * d;
    sum += terms[i];
  }
  return sum;
}

#if TAUDIO_HAVE_X86
double NoiseTermsSse2(const float *a, uint32_t count, float t, float inverse, float *terms) {
  __m128d sum_low = _mm_setzero_pd(), sum_high = _mm_setzero_pd();
  const __m128 vt = _mm_set1_ps(t);
  const __m128 vinv = _mm_set1_ps(inverse);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 minus_half = _mm_set1_ps(-0.5f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 integral_from = _mm_set1_ps(8388608.0f);
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 v = _mm_loadu_ps(a + i);
    const __m128 x = _mm_mul_ps(v, vinv);
    // Toward zero (exact below 2^23), then one step away from zero from a half on.
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 fraction = _mm_sub_ps(x, whole);
    const __m128 up = _mm_and_ps(_mm_cmpge_ps(fraction, half), one);
    const __m128 down = _mm_and_ps(_mm_cmple_ps(fraction, minus_half), one);
    // At most one of up and down is set: 2.5 splits into 2 and 0.5 and becomes 3, while -2.5
    // becomes -3.
    const __m128 rounded = _mm_sub_ps(_mm_add_ps(whole, up), down);
    // From 2^23 on (and not-a-number) a float is its own rounding.
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(x, abs_mask), integral_from);
    // The integer conversion is meaningless for values too large for it, so those lanes take x
    // instead.
    const __m128 r = _mm_or_ps(_mm_and_ps(small, rounded), _mm_andnot_ps(small, x));
    const __m128 d = _mm_sub_ps(v, _mm_mul_ps(r, vt));
    const __m128 squared = _mm_mul_ps(d, d);
    _mm_storeu_ps(terms + i, squared);
    sum_low = _mm_add_pd(sum_low, _mm_cvtps_pd(squared));
    sum_high = _mm_add_pd(sum_high, _mm_cvtps_pd(_mm_movehl_ps(squared, squared)));
  }
  const __m128d both = _mm_add_pd(sum_low, sum_high);
  const double sum = _mm_cvtsd_f64(both) + _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
  // The scalar form handles the last 0 to 3 values.
  return sum + NoiseTermsPortable(a + i, count - i, t, inverse, terms + i);
}

NoiseTermsFn NoiseTermsFor(uint32_t cpu_features) {
  NoiseTermsFn terms = NoiseTermsPortable;
  if (cpu_features & orv::platform::kCpuSse2) terms = NoiseTermsSse2;
  return terms;
}
#else
double NoiseTermsSse2(const float *a, uint32_t count, float t, float inverse, float *terms) {
  return NoiseTermsPortable(a, count, t, inverse, terms);
}

NoiseTermsFn NoiseTermsFor(uint32_t) { return NoiseTermsPortable; }
#endif

}  // namespace taudio
