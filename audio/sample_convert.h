// Float to 16-bit conversion of the inverse transform's output: value * scale rounded
// to nearest (ties to even) and saturated. The product is formed exactly (a double
// holds the product of two floats), so every path rounds the same value.
#pragma once

#include <cstdint>

namespace taudio {

using ConvertSamplesFn = void (*)(const float *in, float scale, int16_t *out, uint32_t count);

void ConvertSamplesPortable(const float *in, float scale, int16_t *out, uint32_t count);
// count a multiple of 8.
void ConvertSamplesSse2(const float *in, float scale, int16_t *out, uint32_t count);

// The portable conversion, overridden by the SIMD one the features allow.
ConvertSamplesFn ConvertSamplesFor(uint32_t cpu_features);

}  // namespace taudio
