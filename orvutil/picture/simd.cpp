/*
 * Maps the processor's feature bits to a SIMD level, testing AVX2 first so the widest one wins.
 */
#include "orvutil/picture/simd.h"

#include "platform/cpu_features.h"

namespace orv::picture {

SimdLevel DetectedSimd() {
  const uint32_t features = platform::CpuFeatures();
  if (features & platform::kCpuAvx2) return SimdLevel::kAvx2;
  if (features & platform::kCpuSse2) return SimdLevel::kSse2;
  return SimdLevel::kNone;
}

}  // namespace orv::picture
