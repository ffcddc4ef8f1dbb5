// Rate control: the byte budget of each frame's video, drawn from a pool of the
// window's targets plus the carried surplus or deficit, shared out by the frames'
// complexity, less a reserve for the audio still to come.
#pragma once

#include <cstdint>
#include <span>

#include "zelm/encoder/plane_view.h"

namespace zelm::encoder {

// The complexity of a frame in bytes: the order-0 entropy of its planes' pixels. Key
// frames count every pixel and then half again; other frames only pixels that moved
// by more than 2 from the frame before.
uint32_t KeyFrameComplexity(std::span<const PlaneView> planes);
uint32_t InterFrameComplexity(std::span<const PlaneView> planes, std::span<const PlaneView> previous);

// One audio track as the reserve sees it.
struct AudioTrackRate {
  uint32_t bytes_per_second;
  uint32_t bytes_remaining;
  uint64_t compressed_so_far;  // starts at 10
  uint64_t source_consumed;    // starts at 45
};

// The bytes the audio of the frames left in the window (frames_ahead of them) will take.
uint64_t AudioReserve(std::span<const AudioTrackRate> tracks, uint32_t frames_ahead, uint32_t rate_numerator,
                      uint32_t rate_denominator);

// The block-type floor: enough bytes for every block's type, twice over.
struct PlaneBlocks {
  int32_t block_type_cost;  // C0 of the plane
  uint32_t pixels;          // padded size
};
uint32_t BlockTypeFloor(std::span<const PlaneBlocks> planes);

// The budget state of a file: the carry, and per window compression the pool.
class FrameBudget {
 public:
  // Start of a window compression: the window's complexities and targets.
  void BeginWindow(std::span<const uint32_t> complexities, std::span<const uint32_t> targets);
  // The budget of the next frame to compress (oldest first), given the audio reserve,
  // the frames in the window, its complexity, target, maximum and the block-type floor.
  uint32_t Budget(uint64_t audio_reserve, uint32_t frames_in_window, uint32_t complexity, uint32_t target,
                  uint32_t maximum, uint32_t floor) const;
  // After the frame is written: its record size (for the first frame of the file, the
  // video packet only).
  void Spent(uint32_t complexity, uint32_t target, uint32_t frame_bytes);
  // After the window slides: the carry held within the window's total target.
  void EndWindow();

  int64_t carry() const { return carry_; }
  int64_t pool() const { return pool_; }

 private:
  int64_t carry_ = 0;  // kept as a signed 32-bit value
  int64_t pool_ = 0;
  int64_t window_target_ = 0;
  uint64_t complexity_ = 0;
};

}  // namespace zelm::encoder
