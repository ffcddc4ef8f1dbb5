/*
 * Scales floats by a common factor, clamps them to the 16-bit range while still in double, then
 * rounds to integers. A selector picks the SSE2 or the scalar loop from the feature bits; callers
 * that go through it must keep to the SSE2 count rule, since they cannot tell which loop they get.
 */
#include "audio/sample_convert.h"
#include "platform/cpu_features.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TAUDIO_HAVE_X86 1
#endif

namespace taudio {

void ConvertSamplesPortable(const float *in, float scale, int16_t *out, uint32_t count) {
  const double s = scale;
  for (uint32_t i = 0; i < count; ++i) {
    double v = static_cast<double>(in[i]) * s;
    // Clamping comes before lrint because an out-of-range value has no defined integer result.
    if (!(v >= -32768.0)) v = -32768.0;  // also not-a-number
    if (v > 32767.0) v = 32767.0;
    out[i] = static_cast<int16_t>(std::lrint(v));
  }
}

#if TAUDIO_HAVE_X86
// Each pass loads and stores eight samples whatever is left, so a count of 12 would touch 16.
// Neither pointer needs alignment.
void ConvertSamplesSse2(const float *in, float scale, int16_t *out, uint32_t count) {
  const __m128d s = _mm_set1_pd(scale);
  const __m128d lo = _mm_set1_pd(-32768.0);
  const __m128d hi = _mm_set1_pd(32767.0);
  auto convert2 = [&](__m128 two_in_low) {
    __m128d v = _mm_mul_pd(_mm_cvtps_pd(two_in_low), s);
    v = _mm_min_pd(_mm_max_pd(v, lo), hi);  // max(v, lo) gives lo for not-a-number
    return _mm_cvtpd_epi32(v);              // rounds to nearest even
  };
  for (uint32_t i = 0; i < count; i += 8) {
    const __m128 f0 = _mm_loadu_ps(in + i);
    const __m128 f1 = _mm_loadu_ps(in + i + 4);
    // Each convert2 leaves its two integers in the low half; the unpack joins them in sample
    // order.
    const __m128i i0 = _mm_unpacklo_epi64(convert2(f0), convert2(_mm_movehl_ps(f0, f0)));
    const __m128i i1 = _mm_unpacklo_epi64(convert2(f1), convert2(_mm_movehl_ps(f1, f1)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(i0, i1));
  }
}

ConvertSamplesFn ConvertSamplesFor(uint32_t cpu_features) {
  ConvertSamplesFn convert = ConvertSamplesPortable;
  if (cpu_features & orv::platform::kCpuSse2) convert = ConvertSamplesSse2;
  return convert;
}
#else
void ConvertSamplesSse2(const float *in, float scale, int16_t *out, uint32_t count) {
  ConvertSamplesPortable(in, scale, out, count);
}

ConvertSamplesFn ConvertSamplesFor(uint32_t) { return ConvertSamplesPortable; }
#endif

}  // namespace taudio
