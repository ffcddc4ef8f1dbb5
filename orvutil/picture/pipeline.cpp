/*
 * Takes a decoded frame through resampling, deinterlacing and the point filters in that order,
 * skipping each step that has nothing to do. Each step reads the view left by the one before and
 * writes to the next of two alternating work buffers, so the current view may point at the
 * caller's pixels or at a buffer. Softening has no filter of its own: it is done by scaling to a
 * smaller size and back up.
 */
#include "orvutil/picture/pipeline.h"

#include <algorithm>
#include <cstdlib>

#include "orvutil/picture/deinterlace.h"
#include "orvutil/picture/point_filters.h"
#include "orvutil/picture/row_expand.h"

namespace orv::picture {
namespace {

constexpr int64_t kWholeSoften = 25600;  // 100 % in 1/256 percent
constexpr uint32_t kHalfSoften = 12800;
constexpr uint64_t kFramesBeforeDither = 9;

bool SizeAcceptable(uint32_t w, uint32_t h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

// The scaling already softens at least as much as asked when it changes the size by
// that share or more.
uint32_t SoftenLeft(uint32_t amount, uint32_t scaled, uint32_t source) {
  // Going from 640 to 320 is a change of 12800, so a request of 6400 (25 %) is dropped, while one
  // of 15000 stays in full. source must not be 0.
  uint64_t change = uint64_t{scaled > source ? scaled - source : source - scaled} * kWholeSoften / source;
  return change >= amount ? 0 : amount;
}

uint32_t Shrunk(uint32_t size, uint32_t amount) {
  // 640 softened by 6400 gives 640 * 19200 / 25600 = 480. Amounts above 25600 make the product
  // negative, and the lower bound turns that into 1.
  int64_t v = int64_t{size} * (kWholeSoften - amount) / kWholeSoften;
  return static_cast<uint32_t>(std::max<int64_t>(v, 1));
}

}  // namespace

ResamplePlan PlanResampling(uint32_t w, uint32_t h, uint32_t W, uint32_t H, uint32_t soften, uint32_t mode) {
  uint32_t sx = SoftenLeft(soften & 0xFFFF, W, w);
  uint32_t sy = soften >> 16;
  // Blending alone is done here, as vertical softening of at least 50 %: an unscaled height of 480
  // goes to 240 and back to 480.
  if (mode == kDeinterlaceBlendOnly && sy < kHalfSoften) sy = kHalfSoften;
  sy = SoftenLeft(sy, H, h);
  ResamplePlan plan;
  if (sx != 0 || sy != 0) {
    uint32_t w1 = Shrunk(W, sx), h1 = Shrunk(H, sy);
    // A pass that would keep the size is left out. Indexing by plan.passes puts the second pass
    // into slot 0 when the first is missing.
    if (w1 != w || h1 != h) {
      plan.width[plan.passes] = w1;
      plan.height[plan.passes] = h1;
      ++plan.passes;
    }
    if (w1 != W || h1 != H) {
      plan.width[plan.passes] = W;
      plan.height[plan.passes] = H;
      ++plan.passes;
    }
  } else if (W != w || H != h) {
    plan.width[0] = W;
    plan.height[0] = H;
    plan.passes = 1;
  }
  return plan;
}

bool Wants24BitConversion(uint32_t mode, bool output_is_8_bit, uint32_t frame_bits, uint64_t range_input_frames) {
  if (mode == 1) return true;
  return mode == 0 && output_is_8_bit && frame_bits > 8 && range_input_frames > kFramesBeforeDither;
}

PicturePipeline::PicturePipeline(PipelineOptions options) : options_(options), simd_(DetectedSimd()) {}

// Alternating the buffers lets a step read the latest view while writing the other buffer. A view
// from two calls back is overwritten, and may dangle if the buffer grew, so no step may hold on to
// one. Buffers never shrink.
PicturePipeline::WorkFrame PicturePipeline::NextBuffer(uint32_t width, uint32_t height) {
  std::vector<uint8_t> &buffer = buffers_[next_buffer_];
  next_buffer_ ^= 1;
  size_t bytes = size_t{width} * height * 4 + 4;
  if (buffer.size() < bytes) buffer.resize(bytes);
  WorkFrame out{buffer.data(), FrameView{}};
  out.view.top = buffer.data();
  out.view.pitch = static_cast<ptrdiff_t>(width) * 4;
  out.view.width = width;
  out.view.height = height;
  out.view.bits = 32;
  return out;
}

FrameView PicturePipeline::Widen(const FrameView &frame) {
  // Resampled frames are 32-bit already, so only a frame straight from the decoder can need
  // widening.
  if (frame.bits == 32) return frame;
  WorkFrame out = NextBuffer(frame.width, frame.height);
  WriteTrueColour(frame, Rect{0, 0, frame.width, frame.height}, out.pixels, out.view.pitch, true, simd_);
  return out.view;
}

Resampler &PicturePipeline::ResamplerFor(int slot, uint32_t in_w, uint32_t in_h, uint32_t out_w, uint32_t out_h) {
  // Each pass has its own slot, so two passes of different sizes do not evict each other on every
  // frame. The kernel needs no check because options_ is set only in the constructor.
  auto &r = resamplers_[slot];
  if (!r || !r->Serves(in_w, in_h, out_w, out_h)) {
    r = std::make_unique<Resampler>(in_w, in_h, out_w, out_h, options_.kernel);
  }
  return *r;
}

FrameView PicturePipeline::Process(const FrameView &decoded, uint32_t W, uint32_t H,
                                   const PictureSettings &settings) {
  // Checked before planning, which divides by the source size.
  if (!decoded.top || !SizeAcceptable(decoded.width, decoded.height) || !SizeAcceptable(W, H)) return {};
  if (decoded.Indexed() && !decoded.palette) return {};
  FrameView frame = decoded;

  ResamplePlan plan = PlanResampling(decoded.width, decoded.height, W, H, settings.soften, options_.deinterlace_mode);
  for (uint32_t pass = 0; pass < plan.passes; ++pass) {
    WorkFrame out = NextBuffer(plan.width[pass], plan.height[pass]);
    ResamplerFor(static_cast<int>(pass), frame.width, frame.height, out.view.width, out.view.height)
        .Run(frame, out.pixels, out.view.pitch, simd_);
    frame = out.view;
  }

  // Blend-only mode selects no field and skips this step, as the plan has already softened it
  // vertically. A single row has no second field to rebuild.
  if (HasFieldSelection(options_.deinterlace_mode) && frame.height > 1) {
    FrameView in = Widen(frame);
    WorkFrame out = NextBuffer(in.width, in.height);
    Deinterlace(in.top, in.pitch, out.pixels, out.view.pitch, in.width, in.height, options_.deinterlace_mode);
    frame = out.view;
  }

  PointFilters filters(settings);
  if (filters.AnyActive()) {
    FrameView in = Widen(frame);
    WorkFrame out = NextBuffer(in.width, in.height);
    filters.Run(in.top, in.pitch, out.pixels, out.view.pitch, in.width, in.height, simd_);
    frame = out.view;
  }
  return frame;
}

}  // namespace orv::picture
