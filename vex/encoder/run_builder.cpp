// Runs. A run is a stretch of blocks of one kind (and one solid colour, or one "VXR4"
// full mode); its length is split into lengths of the run table, the longest first.
#include "vex/encoder/run_builder.h"

#include <algorithm>

namespace vexenc {
namespace {

using vexor::Tree;
using vexor::kRunLengths;

constexpr uint32_t kLongestRun = kRunLengths.back();

// For each length up to the longest: the longest table entry not above it, and the
// shortest entry not below it.
struct RunIndex {
  std::array<uint8_t, kLongestRun + 1> at_most{};
  std::array<uint8_t, kLongestRun + 1> at_least{};
};

// The table grows, so one walk along it fills both columns (a walk per length would
// take too many steps for the compilers' constant evaluation).
static_assert([] {
  for (size_t i = 1; i < kRunLengths.size(); ++i)
    if (kRunLengths[i] <= kRunLengths[i - 1]) return false;
  return true;
}());

constexpr RunIndex kRunIndex = [] {
  RunIndex r{};
  uint32_t below = 0;  // the longest entry not above n
  uint32_t above = 0;  // the shortest entry not below n
  for (uint32_t n = 1; n <= kLongestRun; ++n) {
    while (below + 1 < kRunLengths.size() && kRunLengths[below + 1] <= n) ++below;
    while (kRunLengths[above] < n) ++above;
    r.at_most[n] = static_cast<uint8_t>(below);
    r.at_least[n] = static_cast<uint8_t>(above);
  }
  return r;
}();

uint16_t Pair(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | (high << 8)); }

uint32_t ValuesPerBlock(BlockKind kind, FullMode mode) {
  switch (kind) {
    case BlockKind::kTwoColor: return 2;
    case BlockKind::kFull: return mode == FullMode::kDouble ? 2 : mode == FullMode::kHalf ? 4 : 8;
    default: return 0;
  }
}

// The mode as the decoder reads it: a 1 bit for double; else a 0 bit, then 1 for half.
uint32_t ModeBits(FullMode mode) {
  switch (mode) {
    case FullMode::kDouble: return BitsOp(1, 1);
    case FullMode::kHalf: return BitsOp(2, 2);
    default: return BitsOp(0, 2);
  }
}

}  // namespace

RunBuilder::RunBuilder(Format format, uint32_t blocks_per_frame)
    : vxr4_(format == Format::kVxr4) {
  values_.reserve(static_cast<size_t>(blocks_per_frame) * 8);
}

void RunBuilder::Begin(FrameOps *out) {
  out_ = out;
  count_ = 0;
  values_.clear();
}

void RunBuilder::Add(const BlockCode &code) {
  const bool same = count_ > 0 && code.kind == kind_ &&
                    (code.kind != BlockKind::kSolid || code.color == color_) &&
                    (code.kind != BlockKind::kFull || code.mode == mode_);
  if (!same) {
    if (count_) Flush(false);
    kind_ = code.kind;
    mode_ = vxr4_ ? code.mode : FullMode::kNormal;
    color_ = code.color;
    per_block_ = ValuesPerBlock(kind_, mode_);
  }
  ++count_;
  AddValues(code);
}

void RunBuilder::Finish() {
  if (count_) Flush(true);
  count_ = 0;
}

void RunBuilder::AddValues(const BlockCode &code) {
  const auto &p = code.pixels;
  switch (kind_) {
    case BlockKind::kTwoColor:
      values_.push_back(ValueOp(Tree::kColor, code.pair));
      values_.push_back(ValueOp(Tree::kMask, code.mask));
      break;
    case BlockKind::kFull:
      if (mode_ == FullMode::kDouble) {
        values_.push_back(ValueOp(Tree::kFull, Pair(p[0], p[2])));
        values_.push_back(ValueOp(Tree::kFull, Pair(p[8], p[10])));
      } else {
        const int step = mode_ == FullMode::kHalf ? 8 : 4;
        for (int row = 0; row < kBlockPixels; row += step) {
          values_.push_back(ValueOp(Tree::kFull, Pair(p[row + 2], p[row + 3])));
          values_.push_back(ValueOp(Tree::kFull, Pair(p[row], p[row + 1])));
        }
      }
      break;
    default:
      break;
  }
}

void RunBuilder::Flush(bool last) {
  uint32_t left = count_;
  size_t next_value = 0;
  while (left > 0) {
    const uint32_t index = last && left <= kLongestRun ? kRunIndex.at_least[left]
                                                       : kRunIndex.at_most[std::min(left, kLongestRun)];
    const uint32_t blocks = std::min<uint32_t>(kRunLengths[index], left);
    uint32_t type = static_cast<uint32_t>(kind_) | (index << 2);
    if (kind_ == BlockKind::kSolid) type |= static_cast<uint32_t>(color_) << 8;
    out_->push_back(ValueOp(Tree::kType, type));
    if (kind_ == BlockKind::kFull && vxr4_) out_->push_back(ModeBits(mode_));
    const size_t n = static_cast<size_t>(blocks) * per_block_;
    out_->insert(out_->end(), values_.begin() + static_cast<std::ptrdiff_t>(next_value),
                 values_.begin() + static_cast<std::ptrdiff_t>(next_value + n));
    next_value += n;
    left -= blocks;
  }
  count_ = 0;
  values_.clear();
}

}  // namespace vexenc
