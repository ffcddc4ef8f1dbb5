// Run-time choice between the portable code and the SSE2/AVX2 paths. Every pass has
// both; they give identical bytes, and a pipeline can be told to use only the portable
// one (for comparison, or to rule the vector code out when hunting a fault).
#pragma once

namespace orv::picture {

enum class SimdLevel { kNone, kSse2, kAvx2 };

// What this processor offers, less what the process-wide CPU switch turns off.
SimdLevel DetectedSimd();

}  // namespace orv::picture
