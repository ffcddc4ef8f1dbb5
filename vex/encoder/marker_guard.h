// The decoder marks the inner nodes of its trees with a 16-bit value that no leaf of
// any of the four trees stores, so a movie must leave at least one value out of all
// of them. When the movie's values cover every one, a value the full tree lacks is
// coded around in the others: a two-colour block can swap its colours and invert
// its mask, and a run can be split into shorter runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vex/encoder/frame_ops.h"
#include "vex/encoder/frame_store.h"
#include "vex/encoder/tree_coder.h"

namespace vexenc {

class MarkerGuard {
 public:
  MarkerGuard(bool vxr4, uint32_t blocks_per_frame) : vxr4_(vxr4), blocks_per_frame_(blocks_per_frame) {}

  // Makes sure the counted trees leave a value free, recounting `trees` from `video`
  // when values must be coded around. False with `error` set when no value can be
  // kept free.
  bool Keep(TreeCoder &trees, FrameStore &video, std::string &error);

  // Rewrites one frame's operations as Keep decided (nothing when no value is coded
  // around). Every frame passes through here before it is counted or written.
  void Rewrite(FrameOps &ops) const;

  std::optional<uint16_t> avoided() const { return avoided_; }

 private:
  std::optional<uint16_t> Choose(const TreeCoder &trees, FrameStore &video, std::string &error) const;
  void SplitRun(FrameOps &out, uint32_t type, uint32_t mode_op, const uint32_t *values, uint32_t blocks,
                uint32_t per_block) const;

  bool vxr4_;
  uint32_t blocks_per_frame_;
  std::optional<uint16_t> avoided_;
};

}  // namespace vexenc
