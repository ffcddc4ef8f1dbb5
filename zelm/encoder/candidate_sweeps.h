// The candidates that code a block from its own pixels (fill, pattern, run passes,
// intra, raw), shared by 8x8 blocks and the half-resolution blocks of 16x16 areas,
// which differ only in how a coding's error is measured.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/block_coding.h"
#include "zelm/encoder/candidate.h"

namespace zelm::encoder {

// Measures the error of a reconstructed 8x8 block.
class ErrorMeasure {
 public:
  virtual ~ErrorMeasure() = default;
  virtual int32_t Error(const Pixels &reconstruction) const = 0;
  // The error of one colour everywhere.
  virtual int32_t FlatError(uint8_t colour) const;
};

// Costs are without the block type (the caller adds it when storing the list).
// Returns false when the fill is lossless: the list ends there.
bool AddFill(uint8_t colour, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddPattern(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
// The tolerance passes, reduced to their staircase.
void AddRunPasses(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddIntra(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddRaw(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);

}  // namespace zelm::encoder
