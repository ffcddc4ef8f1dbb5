// Residue blocks read back use by use: the residue is coded completely (every mask,
// from the largest power of two not above the largest magnitude), and after each use
// (a new value or a refinement) the bits spent so far and the values a reader holds
// are known. The analysis makes one candidate per use; the writer sends a prefix.
#pragma once

#include <array>
#include <cstdint>

namespace zelm::encoder {

// Uses a residue block can announce (a 7-bit count of uses - 1).
inline constexpr uint32_t kMaxResidueUses = 128;

struct ResidueStep {
  uint32_t uses;  // 1..
  uint32_t bits;  // bits after the mask count up to this use (the mask exponent included)
  const std::array<int32_t, 64> *values;  // natural positions, what a reader holds now
  uint32_t position;                      // the natural position this use changed
};

// Calls step(const ResidueStep &) after each use until it returns false or the
// residue is exhausted or kMaxResidueUses uses are made. Residue values are 8-bit
// signed, natural positions.
template <typename Step>
void SweepResidue(const std::array<int32_t, 64> &residue, Step &&step);

// The values a reader holds after `uses` uses.
void ResidueAfterUses(const std::array<int32_t, 64> &residue, uint32_t uses, std::array<int32_t, 64> &values);

}  // namespace zelm::encoder

#include "zelm/encoder/residue_sweep_impl.h"
