// The inner loops of resampling, in a portable form and in SSE2 and AVX2 forms that give
// the same bytes: every channel's sum is built from the same products in the same order
// (no fused multiply-add), only several channels and pixels are worked on at once.
#pragma once

#include <cstdint>

#include "orvutil/picture/axis_weights.h"
#include "orvutil/picture/simd.h"

namespace orv::picture {

struct ResampleKernels {
  // 32-bit pixels (4 bytes each, any alignment) to four doubles each (blue, green, red,
  // fourth).
  void (*to_channels)(const uint8_t *pixels, uint32_t count, double *channels);
  // Output columns [c0, c1) of one row from its input channels; four doubles per column.
  void (*horizontal)(const double *channels, const AxisWeights &axis, uint32_t c0, uint32_t c1, double *out);
  // One output row: pixel k is the sum over taps t of weight[t] * rows[t][4k + channel],
  // rounded to bytes.
  void (*vertical)(const double *const *rows, const double *weights, uint32_t taps, uint32_t count, uint32_t *out);
};

ResampleKernels ResampleKernelsFor(SimdLevel simd);

// A channel sum as a byte: 0 at or below 0, 255 from 254.5, else the integer part of
// sum + 0.499999.
inline uint32_t ChannelByte(double sum) {
  if (sum <= 0) return 0;
  if (sum >= 254.5) return 255;
  return static_cast<uint32_t>(sum + 0.499999);
}

ResampleKernels PortableResampleKernels();
ResampleKernels Sse2ResampleKernels();
ResampleKernels Avx2ResampleKernels();

}  // namespace orv::picture
