// Two-dimensional resampling of a frame of any pixel format to 32-bit pixels.
//
// The horizontal weights run over each needed input row (as four double channels), then
// the vertical weights over those rows. Rows of the horizontal result are kept in a
// small ring rather than for the whole frame: the rows one output row reads lie in a
// window no wider than the vertical axis' max_span (rows mirrored at an edge fold into
// the same window), so they are distinct modulo the ring size, and each is computed once
// while the output moves down. Very wide outputs with very long columns of taps are
// worked in column strips, which keeps the ring within a fixed budget whatever the sizes.
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/picture/axis_weights.h"
#include "orvutil/picture/frame.h"
#include "orvutil/picture/resample_rows.h"

namespace orv::picture {

class Resampler {
 public:
  // Sizes are 1 to kMaxPictureSide.
  Resampler(uint32_t input_width, uint32_t input_height, uint32_t output_width, uint32_t output_height,
            Kernel kernel);

  bool Serves(uint32_t input_width, uint32_t input_height, uint32_t output_width, uint32_t output_height) const {
    return horizontal_.input_size == input_width && vertical_.input_size == input_height &&
           horizontal_.output_size == output_width && vertical_.output_size == output_height;
  }
  uint32_t OutputWidth() const { return horizontal_.output_size; }
  uint32_t OutputHeight() const { return vertical_.output_size; }

  // Resamples source (its size must be the input size) into out, output width pixels
  // per row and out_pitch bytes from row to row.
  void Run(const FrameView &source, uint8_t *out, ptrdiff_t out_pitch, SimdLevel simd);

 private:
  const double *HorizontalRow(const FrameView &source, uint32_t row, uint32_t c0, uint32_t c1,
                              const ResampleKernels &kernels, SimdLevel simd);

  AxisWeights horizontal_;
  AxisWeights vertical_;
  uint32_t ring_rows_ = 0;
  uint32_t strip_width_ = 0;
  std::vector<uint32_t> pixels_;        // one input row widened to 32 bits
  std::vector<double> channels_;        // the same as doubles
  int64_t channels_row_ = -1;           // which input row channels_ holds
  std::vector<double> ring_;            // ring_rows_ x strip_width_ x 4
  std::vector<int64_t> ring_tags_;      // input row held by each ring slot, -1 for none
  std::vector<const double *> tap_rows_;
};

}  // namespace orv::picture
