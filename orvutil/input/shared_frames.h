// Frames the palette pass has read and put through the picture pipeline, kept for the
// delivery that shows them next: building a palette reads every frame of its window
// ahead of delivery, and decoding and scaling a frame twice doubled the reading cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "orvutil/picture/frame.h"

namespace orv::gfile {

// Where a picture lands on the canvas along one axis.
struct AxisPlacement {
  uint32_t source_start = 0;  // first picture pixel copied
  uint32_t shift = 0;         // canvas position of that pixel
  uint32_t copy = 0;          // pixels copied
  uint32_t margin = 0;        // canvas beyond the copied part
};

struct SharedFrame {
  uint64_t input_frame = 0;  // input frames read from the range start when it was made
  picture::PictureSettings settings;
  picture::FrameView view;  // the visible part only, over `pixels`
  AxisPlacement place_x, place_y;  // lists place every frame on its own
  uint32_t source_bits = 0;
  uint32_t data_size = 0;
  std::vector<uint8_t> pixels;
};

class SharedFrames {
 public:
  // Memory the kept frames may take; frames beyond it are read again by the delivery.
  static constexpr size_t kBudgetBytes = size_t{64} << 20;

  // Whether a frame of this kind can be handed over unchanged: true-colour in and out
  // (an indexed frame also carries the input's palette history).
  static bool Shareable(uint32_t source_bits, const picture::FrameView &processed) {
    return source_bits > 8 && processed.bits > 8 && processed.top;
  }

  // Keeps a copy of the visible part of a processed frame, when the budget allows.
  void Keep(uint64_t input_frame, const picture::PictureSettings &settings, const picture::FrameView &processed,
            picture::Rect visible, const AxisPlacement &place_x, const AxisPlacement &place_y,
            uint32_t source_bits, uint32_t data_size);
  // Moves the frame made at input_frame with these settings into `out` (its old pixels
  // become spare); frames before it are dropped. False when there is none.
  bool Take(uint64_t input_frame, const picture::PictureSettings &settings, SharedFrame &out);
  void Clear();
  size_t Bytes() const { return bytes_; }

 private:
  std::deque<SharedFrame> frames_;
  std::vector<std::vector<uint8_t>> spare_;
  size_t bytes_ = 0;
};

}  // namespace orv::gfile
