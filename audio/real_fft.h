// The real transform's portable and SIMD versions, for instances that choose one;
// both give identical results, and RealFFT runs the fastest the processor has.
#pragma once

#include <cstdint>

#include "taudio.h"

namespace taudio {

using RealFFTFn = void (*)(uint32_t n, int32_t direction, float *data, RealFFTTables *tables);

void RealFFTPortable(uint32_t n, int32_t direction, float *data, RealFFTTables *tables);
void RealFFTSse2(uint32_t n, int32_t direction, float *data, RealFFTTables *tables);
// The portable version, overridden by the SIMD one the features allow.
RealFFTFn RealFFTFor(uint32_t cpu_features);

}  // namespace taudio
