/*
 * Queues copies of processed frames in rising input order, so that work done ahead can be handed
 * over instead of repeated. Keep appends a frame with its settings and placement; Take consumes
 * the queue from the front until it meets the asked frame. Pixel buffers circulate through spare_
 * to save allocations, and bytes_ counts queued pixels, not spare ones.
 */
#include "orvutil/input/shared_frames.h"

#include <cstring>
#include <utility>

namespace orv::gfile {
namespace {

bool SameSettings(const picture::PictureSettings &a, const picture::PictureSettings &b) {
  return a.soften == b.soften && a.levels == b.levels && a.brightness == b.brightness && a.gamma == b.gamma &&
         a.threshold == b.threshold;
}

}  // namespace

void SharedFrames::Keep(uint64_t input_frame, const picture::PictureSettings &settings,
                        const picture::FrameView &processed, picture::Rect visible, const AxisPlacement &place_x,
                        const AxisPlacement &place_y, uint32_t source_bits, uint32_t data_size) {
  if (!Shareable(source_bits, processed)) return;
  // Frames come in order; one made again (after a rewind) replaces nothing.
  if (!frames_.empty() && frames_.back().input_frame >= input_frame) return;
  const size_t pixel_bytes = processed.bits / 8;
  const size_t row_bytes = size_t{visible.width} * pixel_bytes;
  const size_t bytes = row_bytes * visible.height;
  // A frame that would break the budget is skipped, so Take later returns false for it.
  if (bytes_ + bytes > kBudgetBytes) return;
  SharedFrame frame;
  if (!spare_.empty()) {
    frame.pixels = std::move(spare_.back());
    spare_.pop_back();
  }
  frame.pixels.resize(bytes);
  for (uint32_t y = 0; y < visible.height; ++y) {
    std::memcpy(frame.pixels.data() + y * row_bytes, processed.Row(visible.y + y) + visible.x * pixel_bytes,
                row_bytes);
  }
  frame.input_frame = input_frame;
  frame.settings = settings;
  // The view points into this frame's own pixels. Moving the frame keeps the vector's storage in
  // place, so the pointer survives; copying the frame would leave it aimed at the old buffer.
  frame.view = picture::FrameView{frame.pixels.data(), static_cast<ptrdiff_t>(row_bytes), visible.width,
                                  visible.height, processed.bits, nullptr};
  frame.place_x = place_x;
  frame.place_y = place_y;
  frame.source_bits = source_bits;
  frame.data_size = data_size;
  bytes_ += bytes;
  frames_.push_back(std::move(frame));
}

bool SharedFrames::Take(uint64_t input_frame, const picture::PictureSettings &settings, SharedFrame &out) {
  while (!frames_.empty() && frames_.front().input_frame <= input_frame) {
    SharedFrame &front = frames_.front();
    bytes_ -= front.pixels.size();
    // A frame with the right number but other settings is dropped too, and out stays untouched.
    const bool match = front.input_frame == input_frame && SameSettings(front.settings, settings);
    if (match) {
      if (out.pixels.capacity()) spare_.push_back(std::move(out.pixels));
      out = std::move(front);
    } else {
      spare_.push_back(std::move(front.pixels));
    }
    frames_.pop_front();
    if (match) return true;
  }
  return false;
}

void SharedFrames::Clear() {
  for (SharedFrame &f : frames_) spare_.push_back(std::move(f.pixels));
  frames_.clear();
  bytes_ = 0;
}

}  // namespace orv::gfile
