// The picture pipeline of the graphics input reader: everything that happens to a
// decoded frame before it is mapped into the output buffer.
//
// One pipeline belongs to one reader record and keeps that record's work buffers and
// resamplers, so readers in one process (or on several threads) never share state.
//
// How the reader drives it, for every input frame it reads:
//
//   FrameView frame = pipeline.Process(decoded, scaled_width, scaled_height, settings);
//   if (!frame.top) -> refuse the frame (a size of 0 or beyond kMaxPictureSide)
//   if (Wants24BitConversion(mode, output_is_8_bit, frame.bits, range_frames))
//     frame = pipeline.ConvertTo24(frame, visible);   // visible: copy size at the offsets
//
// and then, once per delivered frame, WriteTrueColour (row_expand.h) for true-colour
// output, or PaletteMapper (palette_mapper.h) for 8-bit output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvutil/picture/frame.h"
#include "orvutil/picture/gradient_dither.h"
#include "orvutil/picture/resampler.h"
#include "orvutil/picture/simd.h"

namespace orv::picture {

struct PipelineOptions {
  Kernel kernel = Kernel::kCubic;
  uint32_t deinterlace_mode = 0;  // see deinterlace.h
};

// The sizes of up to two resampling passes for one frame (softening adds the first).
struct ResamplePlan {
  uint32_t passes = 0;
  uint32_t width[2] = {0, 0};   // output size of each pass
  uint32_t height[2] = {0, 0};
};

ResamplePlan PlanResampling(uint32_t source_width, uint32_t source_height, uint32_t scaled_width,
                            uint32_t scaled_height, uint32_t soften, uint32_t deinterlace_mode);

// Whether the 24-bit conversion runs: mode 1 always; mode 0 for 8-bit output of frames
// deeper than 8 bits when the range has more than 9 input frames; mode 2 never.
bool Wants24BitConversion(uint32_t conversion_mode, bool output_is_8_bit, uint32_t frame_bits,
                          uint64_t range_input_frames);

class PicturePipeline {
 public:
  explicit PicturePipeline(PipelineOptions options = {});

  // Uses only the portable code (or again the best the processor offers).
  void ForcePortable(bool portable) { simd_ = portable ? SimdLevel::kNone : DetectedSimd(); }
  SimdLevel Simd() const { return simd_; }

  // Resampling (with softening), deinterlacing and the point filters. The result is the
  // decoded frame itself when nothing had to change, else a 32-bit frame of the scaled
  // size in a work buffer, valid until the next call. Sizes of 0 or beyond
  // kMaxPictureSide, and indexed frames without a palette, give a view with no pixels
  // (top == nullptr).
  FrameView Process(const FrameView &decoded, uint32_t scaled_width, uint32_t scaled_height,
                    const PictureSettings &settings);

  // The visible part of a processed frame as 24 bits with gradient pre-dithering.
  FrameView ConvertTo24(const FrameView &frame, Rect visible) { return dither_.Convert(frame, visible, simd_); }

 private:
  // A work buffer to write a pass's output into, and the frame it then holds.
  struct WorkFrame {
    uint8_t *pixels;
    FrameView view;
  };
  WorkFrame NextBuffer(uint32_t width, uint32_t height);
  FrameView Widen(const FrameView &frame);
  Resampler &ResamplerFor(int slot, uint32_t in_w, uint32_t in_h, uint32_t out_w, uint32_t out_h);

  PipelineOptions options_;
  SimdLevel simd_;
  std::vector<uint8_t> buffers_[2];
  int next_buffer_ = 0;
  std::unique_ptr<Resampler> resamplers_[2];
  GradientDither dither_;
};

}  // namespace orv::picture
