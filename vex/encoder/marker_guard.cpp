// Coding around one value. The full tree's values are the pictures' own pixel pairs,
// so the value kept free is one the full tree lacks; the other trees can always code
// around it, but for two blocks that look alike (a two-colour block whose colours
// and mask both give the value after the swap) and for a one-block run: values with
// such blocks are not chosen.
#include "vex/encoder/marker_guard.h"

#include <vector>

namespace vexenc {
namespace {

using vexor::KindOf;
using vexor::RunIndexOf;
using vexor::Tree;
using vexor::kRunLengths;

constexpr uint32_t kValues = 65536;
constexpr std::array<const char *, vexor::kTreeCount> kTreeNames{"mask", "colour", "full", "type"};

constexpr uint32_t Swapped(uint32_t pair) { return (pair >> 8 | pair << 8) & 0xFFFFu; }
constexpr uint32_t Inverted(uint32_t mask) { return ~mask & 0xFFFFu; }

// Block values per block of a run, from its kind and its "VXR4" mode bits.
uint32_t PerBlock(uint32_t kind, bool vxr4, uint32_t mode_op) {
  if (kind == vexor::kKindTwoColor) return 2;
  if (kind != vexor::kKindFull) return 0;
  if (!vxr4) return 8;
  if (OpBitCount(mode_op) == 1) return 2;     // double
  return OpBitValue(mode_op) == 2 ? 4 : 8;    // half, or every pixel
}

}  // namespace

bool MarkerGuard::Keep(TreeCoder &trees, FrameStore &video, std::string &error) {
  // Value 0 does not count: the decoder files its cache leaves under it.
  for (uint32_t v = 1; v < kValues; ++v) {
    bool used = false;
    for (int t = 0; t < vexor::kTreeCount && !used; ++t) used = trees.Counted(static_cast<Tree>(t), v);
    if (!used) return true;
  }
  const auto chosen = Choose(trees, video, error);
  if (!chosen) return false;
  avoided_ = *chosen;
  trees.ResetCounts();
  video.Rewind();
  FrameOps ops;
  for (size_t i = 0; i < video.size(); ++i) {
    if (!video.Next(ops, error)) return false;
    Rewrite(ops);
    trees.Count(ops);
  }
  video.Rewind();
  for (int t = 0; t < vexor::kTreeCount; ++t) {
    if (trees.Counted(static_cast<Tree>(t), *avoided_)) {
      error = std::string("the ") + kTreeNames[t] + " tree still holds the value kept free";
      return false;
    }
  }
  return true;
}

std::optional<uint16_t> MarkerGuard::Choose(const TreeCoder &trees, FrameStore &video, std::string &error) const {
  for (int t = 0; t < vexor::kTreeCount; ++t) {
    uint32_t v = 0;
    while (v < kValues && trees.Counted(static_cast<Tree>(t), v)) ++v;
    if (v == kValues) {
      error = std::string("the movie cannot be coded: its ") + kTreeNames[t] +
              " tree needs every 16-bit value, and the format must keep one free";
      return std::nullopt;
    }
  }
  std::vector<bool> stuck(kValues, false);
  stuck[0] = true;
  video.Rewind();
  FrameOps ops;
  for (size_t f = 0; f < video.size(); ++f) {
    if (!video.Next(ops, error)) return std::nullopt;
    for (size_t i = 0; i < ops.size(); ++i) {
      const uint32_t target = OpTarget(ops[i]), value = OpValue(ops[i]);
      if (target == static_cast<uint32_t>(Tree::kType) && RunIndexOf(value) == 0) stuck[value] = true;
      if (target != static_cast<uint32_t>(Tree::kColor) || i + 1 >= ops.size()) continue;
      const uint32_t mask = OpValue(ops[i + 1]);
      if (value == Swapped(mask)) stuck[mask] = true;
      if (mask == Inverted(value) || value == Swapped(value)) stuck[value] = true;
    }
  }
  // The free value that costs least: the fewest values to code around.
  std::optional<uint16_t> best;
  uint64_t best_cost = UINT64_MAX;
  for (uint32_t v = 1; v < kValues; ++v) {
    if (stuck[v] || trees.Counted(Tree::kFull, v)) continue;
    const uint64_t cost = static_cast<uint64_t>(trees.Counted(Tree::kMask, v)) + trees.Counted(Tree::kColor, v) +
                          trees.Counted(Tree::kType, v);
    if (cost < best_cost) {
      best_cost = cost;
      best = static_cast<uint16_t>(v);
    }
  }
  if (!best) error = "the movie cannot be coded: no 16-bit value can be kept out of all four trees";
  return best;
}

void MarkerGuard::Rewrite(FrameOps &ops) const {
  if (!avoided_) return;
  const uint32_t v = *avoided_;
  bool type_used = false;
  for (size_t i = 0; i < ops.size(); ++i) {
    const uint32_t target = OpTarget(ops[i]);
    if (target == static_cast<uint32_t>(Tree::kType)) type_used = type_used || OpValue(ops[i]) == v;
    if (target != static_cast<uint32_t>(Tree::kColor) || i + 1 >= ops.size()) continue;
    // The same block with its colours swapped and its mask inverted.
    const uint32_t pair = OpValue(ops[i]), mask = OpValue(ops[i + 1]);
    if (pair == v || mask == v) {
      ops[i] = ValueOp(Tree::kColor, Swapped(pair));
      ops[i + 1] = ValueOp(Tree::kMask, Inverted(mask));
    }
    ++i;
  }
  if (!type_used) return;

  FrameOps out;
  out.reserve(ops.size() + 64);
  uint32_t done = 0;
  for (size_t i = 0; i < ops.size();) {
    const uint32_t type = OpValue(ops[i++]);
    const uint32_t kind = KindOf(type);
    const bool has_mode = kind == vexor::kKindFull && vxr4_;
    const uint32_t mode_op = has_mode ? ops[i++] : 0;
    const uint32_t per_block = PerBlock(kind, vxr4_, mode_op);
    // The last run of a frame may name more blocks than are left.
    const uint32_t blocks = std::min<uint32_t>(kRunLengths[RunIndexOf(type)], blocks_per_frame_ - done);
    const size_t count = static_cast<size_t>(blocks) * per_block;
    if (type == v) {
      SplitRun(out, type, mode_op, ops.data() + i, blocks, per_block);
    } else {
      out.push_back(ValueOp(Tree::kType, type));
      if (has_mode) out.push_back(mode_op);
      out.insert(out.end(), ops.begin() + static_cast<std::ptrdiff_t>(i),
                 ops.begin() + static_cast<std::ptrdiff_t>(i + count));
    }
    i += count;
    done += blocks;
  }
  ops.swap(out);
}

// The run as shorter runs of the same kind, the longest first; none has the run's own
// length, so none has its type value. Index 0 (one block) is never split: Choose
// keeps away from values that need it.
void MarkerGuard::SplitRun(FrameOps &out, uint32_t type, uint32_t mode_op, const uint32_t *values, uint32_t blocks,
                           uint32_t per_block) const {
  const uint32_t own = RunIndexOf(type);
  const bool has_mode = KindOf(type) == vexor::kKindFull && vxr4_;
  while (blocks > 0) {
    uint32_t index = 0;
    for (uint32_t k = 0; k < kRunLengths.size(); ++k) {
      if (k != own && kRunLengths[k] <= blocks) index = k;
    }
    const uint32_t length = kRunLengths[index];
    out.push_back(ValueOp(Tree::kType, (type & ~(63u << 2)) | index << 2));
    if (has_mode) out.push_back(mode_op);
    out.insert(out.end(), values, values + static_cast<size_t>(length) * per_block);
    values += static_cast<size_t>(length) * per_block;
    blocks -= length;
  }
}

}  // namespace vexenc
