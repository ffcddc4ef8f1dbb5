// The four big trees of a movie: statistics over every frame, the trees written once,
// then each frame's values coded with them.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "orvutil.h"
#include "vex/encoder/frame_ops.h"

namespace vexenc {

class TreeCoder {
 public:
  // Null when memory runs out.
  static std::unique_ptr<TreeCoder> Create();

 private:
  struct Key {};  // only Create makes coders

 public:
  explicit TreeCoder(Key) {}

  // Counts the values of one frame; the value caches start empty at every frame, as
  // the decoder's do.
  void Count(const FrameOps &ops);
  // How often `value` was counted for `tree` (at least 1 when it occurs at all), until
  // the trees are written.
  uint32_t Counted(vexor::Tree tree, uint32_t value) const {
    return huff_[static_cast<int>(tree)]->symbols[value & 0xFFFFu].code;
  }
  // Forgets every count, to count the frames again.
  void ResetCounts();

  // Writes the four trees (mask, colour, full, type) to `file` as one bit stream and
  // returns the node storage each needs, or false with `error` set.
  bool WriteTrees(ORVFile *file, std::array<uint32_t, vexor::kTreeCount> &storage, std::string &error);

  // Writes one frame's values with the trees written before.
  void Code(const FrameOps &ops, ORVFile *file);

 private:
  struct HuffDeleter {
    void operator()(Huff *h) const { HuffClose(h); }
  };
  bool WriteTree(int tree, ORVFile *file, uint32_t &storage, std::string &error);

  std::array<std::unique_ptr<Huff, HuffDeleter>, vexor::kTreeCount> huff_;
};

}  // namespace vexenc
