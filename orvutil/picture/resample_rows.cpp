/*
 * Holds the scalar resampling loops and picks the set of kernels for a SIMD level. Pixels become
 * doubles, Horizontal mixes columns within a row, and Vertical mixes several such rows and rounds
 * to bytes. Rounding happens only in that last step.
 */
#include "orvutil/picture/resample_rows.h"

namespace orv::picture {
namespace {

void ToChannels(const uint8_t *pixels, uint32_t count, double *channels) {
  for (size_t i = 0; i < size_t{count} * 4; ++i) channels[i] = pixels[i];
}

void Horizontal(const double *channels, const AxisWeights &axis, uint32_t c0, uint32_t c1, double *out) {
  const double *weights = axis.weight.data();
  const uint32_t *sources = axis.source.data();
  for (uint32_t c = c0; c < c1; ++c) {
    double b = 0, g = 0, r = 0, a = 0;
    // first[c] to first[c + 1] delimits the taps of column c, so first needs an entry after the
    // last column.
    for (uint32_t t = axis.first[c]; t < axis.first[c + 1]; ++t) {
      const double w = weights[t];
      const double *p = channels + 4 * size_t{sources[t]};
      b += w * p[0];
      g += w * p[1];
      r += w * p[2];
      a += w * p[3];
    }
    // Output starts at c0, not at column 0, so a strip fills its buffer from the beginning.
    double *o = out + 4 * size_t{c - c0};
    o[0] = b;
    o[1] = g;
    o[2] = r;
    o[3] = a;
  }
}

void Vertical(const double *const *rows, const double *weights, uint32_t taps, uint32_t count, uint32_t *out) {
  for (uint32_t k = 0; k < count; ++k) {
    double b = 0, g = 0, r = 0, a = 0;
    for (uint32_t t = 0; t < taps; ++t) {
      const double w = weights[t];
      const double *p = rows[t] + 4 * size_t{k};
      b += w * p[0];
      g += w * p[1];
      r += w * p[2];
      a += w * p[3];
    }
    out[k] = ChannelByte(b) | ChannelByte(g) << 8 | ChannelByte(r) << 16 | ChannelByte(a) << 24;
  }
}

}  // namespace

ResampleKernels PortableResampleKernels() { return {ToChannels, Horizontal, Vertical}; }

// The vector kernels need a processor that has the level asked for; nothing is checked here.
ResampleKernels ResampleKernelsFor(SimdLevel simd) {
  switch (simd) {
    case SimdLevel::kAvx2: return Avx2ResampleKernels();
    case SimdLevel::kSse2: return Sse2ResampleKernels();
    case SimdLevel::kNone: break;
  }
  return PortableResampleKernels();
}

}  // namespace orv::picture
