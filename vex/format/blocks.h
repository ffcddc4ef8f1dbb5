// The picture's coding: 4x4 blocks in runs given by type values, and the four trees
// that hold the values.
#pragma once

#include <array>
#include <cstdint>

namespace vexor {

inline constexpr int kBlockSide = 4;
inline constexpr int kBlockPixels = kBlockSide * kBlockSide;

// The four trees, by their place in the header and the tree data.
inline constexpr int kTreeCount = 4;
enum class Tree : int { kMask = 0, kColor = 1, kFull = 2, kType = 3 };

// A type value: the block kind in bits 0-1, the run index in bits 2-7 and, for solid
// runs, the colour in bits 8-15.
enum class BlockKind : uint8_t { kTwoColor = 0, kFull = 1, kSkip = 2, kSolid = 3 };
inline constexpr uint32_t kKindTwoColor = static_cast<uint32_t>(BlockKind::kTwoColor);
inline constexpr uint32_t kKindFull = static_cast<uint32_t>(BlockKind::kFull);
inline constexpr uint32_t kKindSkip = static_cast<uint32_t>(BlockKind::kSkip);
inline constexpr uint32_t kKindSolid = static_cast<uint32_t>(BlockKind::kSolid);
constexpr uint32_t KindOf(uint32_t type) { return type & 3u; }
constexpr uint32_t RunIndexOf(uint32_t type) { return (type >> 2) & 63u; }

// "VXR4" full blocks, chosen by bits before the run: a first bit of 1 gives 2x2
// squares; else a second bit of 1 gives row pairs; else every pixel is coded.
enum class FullMode : uint8_t { kNormal = 0, kDouble = 1, kHalf = 2 };

// Run lengths by the six-bit run index of a type value.
inline constexpr std::array<uint16_t, 64> kRunLengths = [] {
  std::array<uint16_t, 64> t{};
  for (int i = 0; i < 59; ++i) t[i] = static_cast<uint16_t>(i + 1);
  t[59] = 128;
  t[60] = 256;
  t[61] = 512;
  t[62] = 1024;
  t[63] = 2048;
  return t;
}();

}  // namespace vexor
