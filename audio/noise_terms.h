// Squared quantisation errors of a band for one trial step: terms[i] = (a[i] - r t)^2
// with r = a[i] * inverse rounded half away from zero, all in single precision. Every
// path computes each term with the same operations, so the terms are identical; each
// also returns their sum formed in double precision (in any order), which is close
// enough to decide most comparisons without the exact single-precision sum.
#pragma once

#include <cstdint>

namespace taudio {

using NoiseTermsFn = double (*)(const float *a, uint32_t count, float t, float inverse, float *terms);

double NoiseTermsPortable(const float *a, uint32_t count, float t, float inverse, float *terms);
double NoiseTermsSse2(const float *a, uint32_t count, float t, float inverse, float *terms);

// The portable version, overridden by the SIMD one the features allow.
NoiseTermsFn NoiseTermsFor(uint32_t cpu_features);

}  // namespace taudio
