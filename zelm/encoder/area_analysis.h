// The 16x16 analysis: each whole 16x16 area of a plane may be coded as one 8x8 block
// at half resolution, doubled both ways. Its candidates are measured against the full
// resolution source: each pixel of the half-resolution block against the four it covers.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/block_analysis.h"
#include "zelm/encoder/block_coding.h"
#include "zelm/encoder/candidate.h"
#include "zelm/encoder/sad.h"

namespace zelm::encoder {

// An area's list: the scaled codings (type = sub-block type), later joined by the
// kKeepFourBlocks entry, in ascending cost; and the entry the merge chose.
struct AreaChoices {
  uint8_t count = 0;
  uint8_t chosen = 0;
  std::array<Candidate, kMaxAreaCandidates + 1> entries{};
};

// The half-resolution block of the area at (x, y): per 2x2 square the mean of its two
// middle values, rounded down.
void HalfResolution(const PlaneView &plane, uint32_t x, uint32_t y, Pixels &half);

// The error of a half-resolution block against a 16x16 area.
int32_t ScaledError(const Pixels &half, const PlaneView &plane, uint32_t x, uint32_t y, const SadKernels &sad);

// The area's scaled candidates, reduced to their staircase, then to at most 31, with
// the two block types and the sub-block type added to the costs.
void AnalyseArea(const PlaneInputs &plane, uint32_t x, uint32_t y, const SadKernels &sad, AreaChoices &area);

}  // namespace zelm::encoder
