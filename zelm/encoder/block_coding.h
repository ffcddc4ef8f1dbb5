// One coding of one 8x8 block, rebuilt from its type and parameter: the values it
// sends and the pixels a decoder makes of them. The analysis prices these; the plane
// writer sends them; both reconstruct through here, so they agree bit for bit.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/run_coding.h"
#include "zelm/format/bitstream.h"
#include "zelm/format/idct.h"

namespace zelm::encoder {

using Pixels = std::array<uint8_t, 64>;

// Inter DC values whose first-in-chunk form (a 10-bit magnitude) could not carry
// them are held to this magnitude; the block's error is measured with the held value.
inline constexpr int32_t kMaxInterDc = (1 << kInterDcBits) - 1;
inline constexpr int32_t kMaxIntraDc = (1 << kIntraDcBits) - 1;

// What a block needs to be coded: its source, and for inter codings the prediction at
// the block's motion offsets (dx, dy).
struct BlockInputs {
  Pixels source;
  Pixels prediction;
  int32_t dx = 0, dy = 0;
};

struct BlockCode {
  BlockType type = BlockType::kSkip;
  Pixels pixels{};  // the reconstruction (for skip and motion: the prediction given)
  std::array<uint8_t, 64> colours{};
  uint32_t colour_count = 0;
  std::array<uint8_t, 8> pattern_rows{};
  uint32_t scan_pattern = 0;
  RunLayout runs;
  // The quantised values to send, DC at 0. A reader may see some of them smaller (the
  // coefficient list cannot carry every value); `pixels` are built from what it sees.
  Coefficients coefficients{};
  uint32_t quantiser = 0;
  std::array<int32_t, 64> residue{};  // the full residue; the writer sends max_uses of it
  uint32_t residue_uses = 0;
  int32_t dx = 0, dy = 0;
};

// The run block of a pattern and tolerance.
void CodeRun(const Pixels &source, uint32_t pattern, uint32_t tolerance, BlockCode &code);
// Intra at quantiser q; the AC-free case is allowed (the writer may need it).
void CodeIntra(const Pixels &source, uint32_t q, BlockCode &code);
void CodeInter(const BlockInputs &in, uint32_t q, BlockCode &code);
void CodeResidue(const BlockInputs &in, uint32_t uses, BlockCode &code);
void CodePattern(const Pixels &source, uint8_t lower, uint8_t upper, BlockCode &code);

// Any type with the parameter the analysis gave it. Skip predicts from `prediction`
// too (the caller passes the reference block there).
void CodeBlock(BlockType type, uint16_t parameter, const BlockInputs &in, BlockCode &code);

}  // namespace zelm::encoder
