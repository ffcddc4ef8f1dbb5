// The sweeps that make a block's candidates. Those from the block's own pixels (fill,
// pattern, run passes, intra, raw) serve 8x8 blocks and the half-resolution blocks of
// 16x16 areas alike, which differ only in how a coding's error is measured.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "zelm/encoder/block_coding.h"
#include "zelm/encoder/candidate.h"
#include "zelm/encoder/sad.h"

namespace zelm::encoder {

// Measures the error of a reconstructed 8x8 block.
class ErrorMeasure {
 public:
  virtual ~ErrorMeasure() = default;
  virtual int32_t Error(const Pixels &reconstruction) const = 0;
  // The error of one colour everywhere.
  virtual int32_t FlatError(uint8_t colour) const;
};

// The error of an 8x8 coding: SAD against the source block.
class BlockSad final : public ErrorMeasure {
 public:
  BlockSad(const Pixels &source, const SadKernels &sad) : source_(source), sad_(sad) {}
  int32_t Error(const Pixels &r) const override {
    return static_cast<int32_t>(sad_.sad(source_.data(), 8, r.data(), 8));
  }
  int32_t FlatError(uint8_t colour) const override {
    int32_t e = 0;
    for (uint8_t p : source_) e += std::abs(p - colour);
    return e;
  }

 private:
  const Pixels &source_;
  SadKernels sad_;
};

// Costs are without the block type (the caller adds it when storing the list).
// Returns false when the fill is lossless: the list ends there.
bool AddFill(uint8_t colour, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddPattern(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
// The tolerance passes, reduced to their staircase.
void AddRunPasses(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddIntra(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);
void AddRaw(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list);

// Inter frames, with the prediction at the block's motion offsets: the residue read
// back use by use (until a lossless one or the 128th use), and the inter transform at
// each quantiser up to the first that leaves no AC coefficient. The residue's measure
// must be the SAD against `source`: its errors after the first are updated a pixel at
// a time.
void AddResidue(const Pixels &source, const Pixels &prediction, const Costs &costs, const ErrorMeasure &measure,
                CandidateList &list);
void AddInter(const Pixels &source, const Pixels &prediction, const Costs &costs, const ErrorMeasure &measure,
              CandidateList &list);

}  // namespace zelm::encoder
