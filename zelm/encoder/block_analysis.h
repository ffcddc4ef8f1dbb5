// The 8x8 analysis of a plane: per block, the motion offsets (inter frames) and the
// reduced list of candidate codings, each with its cost and error.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/block_coding.h"
#include "zelm/encoder/candidate.h"
#include "zelm/encoder/plane_view.h"
#include "zelm/encoder/sad.h"

namespace zelm::encoder {

// What the analysis of one plane reads.
struct PlaneInputs {
  PlaneView source;     // after the noise gate
  PlaneView reference;  // the previous reconstruction (unused in key frames)
  bool inter;
  Costs costs;
};

// The pixels a block's codings need: the source, the reference at the same place and
// (inter) the reference at the block's motion offsets.
struct BlockPixels {
  Pixels source, reference, prediction;
};
void GatherBlock(const PlaneInputs &plane, uint32_t x, uint32_t y, int32_t dx, int32_t dy, BlockPixels &out);

// The reduced list of one block into its record, the cheapest entry chosen; the
// block's motion must be set for inter frames.
void AnalyseBlock(const PlaneInputs &plane, uint32_t x, uint32_t y, const SadKernels &sad, BlockRecord &block);

}  // namespace zelm::encoder
