// A frame's coded video as a list of operations: a value for one of the four trees,
// or a few plain bits. Kept for the whole movie, because the trees are built from all
// frames before the first frame can be written.
#pragma once

#include <cstdint>
#include <vector>

#include "vex/format/blocks.h"

namespace vexenc {

using FrameOps = std::vector<uint32_t>;

inline constexpr uint32_t kOpBits = 4;  // in place of a tree number

constexpr uint32_t ValueOp(vexor::Tree tree, uint32_t value) {
  return (static_cast<uint32_t>(tree) << 16) | (value & 0xFFFFu);
}
constexpr uint32_t BitsOp(uint32_t bits, uint32_t count) { return (kOpBits << 16) | (count << 8) | bits; }

constexpr uint32_t OpTarget(uint32_t op) { return op >> 16; }
constexpr uint32_t OpValue(uint32_t op) { return op & 0xFFFFu; }
constexpr uint32_t OpBitCount(uint32_t op) { return (op >> 8) & 0xFFu; }
constexpr uint32_t OpBitValue(uint32_t op) { return op & 0xFFu; }

}  // namespace vexenc
