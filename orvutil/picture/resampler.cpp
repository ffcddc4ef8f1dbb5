/*
 * Resamples in two passes, horizontal then vertical, with buffers sized once in the constructor
 * and reused by each Run. Run goes strip by strip and down the output rows, asking HorizontalRow
 * for each input row a tap names. That returns a cached ring row or computes it, and the vertical
 * kernel then combines the pointers gathered. Because Run writes to these shared buffers, one
 * Resampler cannot serve two threads at once.
 */
#include "orvutil/picture/resampler.h"

#include <algorithm>

#include "orvutil/picture/row_expand.h"

namespace orv::picture {
namespace {

// Largest ring of horizontal results, in doubles (32 MB).
constexpr size_t kRingBudgetDoubles = size_t{4} << 20;

}  // namespace

Resampler::Resampler(uint32_t input_width, uint32_t input_height, uint32_t output_width, uint32_t output_height,
                     Kernel kernel)
    : horizontal_(BuildAxisWeights(input_width, output_width, kernel)),
      vertical_(BuildAxisWeights(input_height, output_height, kernel)) {
  // Needed rows of one output row are distinct modulo this size (see the header).
  ring_rows_ = std::min(vertical_.max_span, input_height);
  size_t per_column = size_t{ring_rows_} * 4;
  // With 100 ring rows a column takes 400 doubles, so 4194304 / 400 gives strips of 10485 columns,
  // or the output width if that is less. The minimum of 1 keeps Run's loop advancing.
  strip_width_ = static_cast<uint32_t>(std::clamp<size_t>(kRingBudgetDoubles / per_column, 1, output_width));
  pixels_.resize(input_width);
  channels_.resize(size_t{input_width} * 4);
  ring_.resize(per_column * strip_width_);
  ring_tags_.assign(ring_rows_, -1);
  tap_rows_.resize(vertical_.max_taps);
}

// The pointer returned stays good only until another row takes the same slot.
const double *Resampler::HorizontalRow(const FrameView &source, uint32_t row, uint32_t c0, uint32_t c1,
                                       const ResampleKernels &kernels, SimdLevel simd) {
  uint32_t slot = row % ring_rows_;
  double *out = ring_.data() + size_t{slot} * strip_width_ * 4;
  if (ring_tags_[slot] == row) return out;
  if (channels_row_ != row) {
    const uint8_t *pixels = source.Row(row);
    if (source.bits != 32) {
      // Other formats are widened first; 32-bit rows are read as they are.
      ExpandRow(source, row, 0, horizontal_.input_size, pixels_.data(), true, simd);
      pixels = reinterpret_cast<const uint8_t *>(pixels_.data());
    }
    kernels.to_channels(pixels, horizontal_.input_size, channels_.data());
    channels_row_ = row;
  }
  kernels.horizontal(channels_.data(), horizontal_, c0, c1, out);
  ring_tags_[slot] = row;
  return out;
}

void Resampler::Run(const FrameView &source, uint8_t *out, ptrdiff_t out_pitch, SimdLevel simd) {
  const ResampleKernels kernels = ResampleKernelsFor(simd);
  const uint32_t width = horizontal_.output_size;
  for (uint32_t c0 = 0; c0 < width; c0 += strip_width_) {
    uint32_t c1 = std::min(width, c0 + strip_width_);
    // Cached rows hold the previous strip's columns, or an earlier Run's frame, so none may be
    // reused.
    std::fill(ring_tags_.begin(), ring_tags_.end(), -1);
    channels_row_ = -1;
    for (uint32_t y = 0; y < vertical_.output_size; ++y) {
      uint32_t first = vertical_.first[y], taps = vertical_.Taps(y);
      for (uint32_t t = 0; t < taps; ++t) {
        tap_rows_[t] = HorizontalRow(source, vertical_.source[first + t], c0, c1, kernels, simd);
      }
      // The ring starts at the strip's first column, so only the output pointer is moved by c0.
      kernels.vertical(tap_rows_.data(), vertical_.weight.data() + first, taps, c1 - c0,
                       reinterpret_cast<uint32_t *>(out + static_cast<ptrdiff_t>(y) * out_pitch) + c0);
    }
  }
}

}  // namespace orv::picture
