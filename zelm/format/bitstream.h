// The plane bitstream's vocabulary: block types, the nine bundles and their chunk
// forms, the order of the symbol maps in the plane header.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace zelm {

inline constexpr uint32_t kBlockSize = 8;
inline constexpr uint32_t kBlockPixels = 64;

enum class BlockType : uint8_t {
  kSkip = 0,     // copy from the previous frame
  kScaled = 1,   // a 16x16 area from an 8x8 sub-block doubled both ways
  kMotion = 2,   // copy from the previous frame at an offset
  kRun = 3,      // colours along a scan pattern
  kResidue = 4,  // motion copy plus residue values
  kIntra = 5,    // inverse transform, stored
  kFill = 6,     // one colour
  kInter = 7,    // motion copy plus inverse transform
  kPattern = 8,  // two colours and eight pattern rows
  kRaw = 9,      // 64 colours
};
inline constexpr uint32_t kBlockTypeCount = 10;

// Bundles in the order they are refilled at the start of each block row.
enum class Bundle : uint8_t {
  kBlockTypes,
  kSubBlockTypes,
  kColours,
  kPatterns,
  kXOffsets,
  kYOffsets,
  kIntraDc,
  kInterDc,
  kRuns,
};
inline constexpr uint32_t kBundleCount = 9;

// How many values of a bundle one block column can need at most; the count field of
// a chunk is sized from it.
inline constexpr std::array<uint32_t, kBundleCount> kBundleMultiplier{1, 1, 64, 8, 1, 1, 1, 1, 48};

// Values one block can take from a bundle at most (a run block takes up to 63 runs,
// more than the runs multiplier): what a decoder pads its buffers by, per column.
inline constexpr uint32_t kMaxValuesPerBlock = 64;

// Block columns that size a bundle's counts: the sub-block types count scaled
// blocks, which cover two columns.
constexpr uint32_t BundleColumns(Bundle b, uint32_t plane_width) {
  return b == Bundle::kSubBlockTypes ? (plane_width / 2) / kBlockSize : plane_width / kBlockSize;
}

// Width in bits of a chunk's count field: the bit length of 511 + m x columns, at
// most 15.
inline constexpr uint32_t kMaxCountBits = 15;
constexpr uint32_t CountBits(Bundle b, uint32_t plane_width) {
  const uint32_t v = 511 + kBundleMultiplier[static_cast<uint32_t>(b)] * BundleColumns(b, plane_width);
  const uint32_t bits = static_cast<uint32_t>(std::bit_width(v));
  return bits < kMaxCountBits ? bits : kMaxCountBits;
}

// Block-type chunks: symbols 12..15 repeat the previous value this many times.
inline constexpr uint32_t kFirstRepeatSymbol = 12;
inline constexpr std::array<uint32_t, 4> kRepeatCounts{4, 8, 12, 32};

// Field widths.
inline constexpr uint32_t kTreeNumberBits = 4;
inline constexpr uint32_t kListCountBits = 3;
inline constexpr uint32_t kMergeDepthBits = 2;
inline constexpr uint32_t kNibbleBits = 4;
inline constexpr uint32_t kIntraDcBits = 11;
inline constexpr uint32_t kInterDcBits = 10;
inline constexpr uint32_t kDcGroupSize = 8;
inline constexpr uint32_t kDcDeltaWidthBits = 4;
inline constexpr uint32_t kPatternNumberBits = 4;
inline constexpr uint32_t kBitPlaneCountBits = 4;
inline constexpr uint32_t kQuantiserBits = 4;
inline constexpr uint32_t kMaskCountBits = 7;
inline constexpr uint32_t kMaskExponentBits = 3;

// Symbol maps of the plane header, in the order they are sent: block types,
// sub-block types, sixteen colour high-nibble maps (map h follows a colour whose
// high nibble was h), colour low nibbles, patterns, x offsets, y offsets, runs.
enum class MapSlot : uint8_t {
  kBlockTypes = 0,
  kSubBlockTypes = 1,
  kHighNibble0 = 2,
  kColours = 18,
  kPatterns = 19,
  kXOffsets = 20,
  kYOffsets = 21,
  kRuns = 22,
};
inline constexpr uint32_t kMapCount = 23;

// Colour bytes of revisions f to h are sign-magnitude around 128.
constexpr uint8_t SignMagnitudeColour(uint8_t c) {
  return static_cast<uint8_t>(c & 0x80 ? 128 - (c & 127) : 128 + (c & 127));
}

}  // namespace zelm
