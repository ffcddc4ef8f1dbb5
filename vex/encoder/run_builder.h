// Joining coded blocks into runs and writing them as type values, "VXR4" mode bits
// and block values.
#pragma once

#include <cstdint>

#include "vex/encoder/block_choice.h"
#include "vex/encoder/frame_ops.h"

namespace vexenc {

class RunBuilder {
 public:
  RunBuilder(Format format, uint32_t blocks_per_frame);

  // Starts a frame whose operations go to `out`.
  void Begin(FrameOps *out);
  // The next block in raster order.
  void Add(const BlockCode &code);
  // Ends the frame: the last run may name a longer length than the blocks left,
  // since the decoder stops at the end of the frame.
  void Finish();

  // The colour of the solid run in progress, or -1.
  int RunColor() const { return count_ && kind_ == BlockKind::kSolid ? color_ : -1; }

 private:
  void Flush(bool last);
  void AddValues(const BlockCode &code);

  bool vxr4_;
  FrameOps *out_ = nullptr;
  BlockKind kind_ = BlockKind::kSkip;
  FullMode mode_ = FullMode::kNormal;
  uint8_t color_ = 0;
  uint32_t count_ = 0;    // blocks in the run in progress
  uint32_t per_block_ = 0;  // block values per block of that run
  FrameOps values_;       // their values, kept until the run's length is known
};

}  // namespace vexenc
