// Candidates from a block's own pixels.
#include "zelm/encoder/candidate_sweeps.h"

#include <algorithm>

#include "zelm/encoder/forward_transform.h"
#include "zelm/encoder/reduction.h"
#include "zelm/encoder/residue_sweep.h"
#include "zelm/encoder/two_colour.h"
#include "zelm/format/coefficients.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder {

// Prices the ways of coding one block and adds each to a CandidateList as a cost, an error and a
// parameter. Each sweep tries its settings in turn, rebuilds the pixels a setting would give and
// has the ErrorMeasure judge them, so the same code serves any measure; AddResidue alone updates
// its error step by step. The parameters are packed the way CodeBlock unpacks them, so a chosen
// candidate can be rebuilt later from type and parameter. Packing and rebuilding must therefore
// change together.
int32_t ErrorMeasure::FlatError(uint8_t colour) const {
  Pixels flat;
  flat.fill(colour);
  return Error(flat);
}

bool AddFill(uint8_t colour, const Costs &costs, const ErrorMeasure &measure, CandidateList &list) {
  const int32_t error = measure.FlatError(colour);
  list.Add(MakeCandidate(costs[Cost::kColour], error, colour, BlockType::kFill));
  return error != 0;
}

void AddPattern(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list) {
  const SortedBlock sorted = SortBlock(source.data());
  // In sorted order, equal first and last values mean a block of one colour, which has no two
  // colours to split.
  if (sorted.s[0] == sorted.s[63]) return;
  const TwoColours colours = BestSplit(sorted);
  BlockCode code;
  CodePattern(source, colours.lower, colours.upper, code);
  // Lower 16 and upper 200 pack to 16 + 51200 = 51216, from which CodeBlock takes the two bytes
  // back.
  list.Add(MakeCandidate(costs[Cost::kPattern] + 2 * costs[Cost::kColour], measure.Error(code.pixels),
            static_cast<uint16_t>(colours.lower + 256 * colours.upper), BlockType::kPattern));
}

void AddRunPasses(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list) {
  const uint32_t pattern = BestScanPatternChooser()(source.data());
  std::array<uint8_t, 64> along, flat;
  AlongPattern(source.data(), pattern, along);
  // The passes get their own list so that the reduction below compares run codings only with each
  // other and leaves earlier candidates in the caller's list alone.
  CandidateList passes;
  RunLayout layout;
  Pixels pixels;
  TolerancePasses sweep(along);
  for (uint32_t t = 0; t < kToleranceEnd;) {
    // Flatten also returns the tolerance to try next, so the loop has no step of its own and ends
    // only because that value grows to kToleranceEnd.
    const uint32_t next = sweep.Flatten(t, flat);
    LayOutRuns(flat, layout);
    // A layout with too many runs is passed over, but the sweep goes on to later tolerances.
    if (layout.runs <= kMaxRunsPerBlock) {
      for (uint32_t i = 0; i < 64; ++i) pixels[kScanPatterns[pattern][i]] = flat[i];
      // Pattern 3 at tolerance 12 gives 780; CodeBlock reads 780 >> 8 = 3 and 780 & 0xff = 12.
      passes.Add(MakeCandidate(RunEstimate(layout, costs) + static_cast<int32_t>(kPatternNumberBits) * kBitCost,
                               measure.Error(pixels), pattern * 256 + t, BlockType::kRun));
    }
    t = next;
  }
  ReduceToStaircase(passes);
  for (const Candidate &c : passes.span()) list.Add(c);
}

void AddIntra(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list) {
  BlockSamples samples, transformed;
  std::copy(source.begin(), source.end(), samples.begin());
  ForwardTransform(samples, transformed);
  const TransformStores transform = BestTransformStores();
  const QuantiseFn quantise = BestQuantiser();
  for (uint32_t q = 0; q < kQuantiserCount; ++q) {
    Coefficients coef, coded;
    // Leaves before adding, so an intra coding without AC coefficients is never offered here, and
    // none at all if the first quantiser already leaves none.
    if (!quantise(transformed, kIntraQuant[q], coef)) break;
    coef[0] = std::clamp(coef[0], 0, kMaxIntraDc);
    const uint32_t bits = CoefficientBits(coef, coded);
    Pixels pixels;
    // Built from the coded values, which may be smaller than the quantised ones, so the error
    // includes that loss.
    transform.put(coded, kIntraDequant[q], pixels.data(), 8);
    list.Add(MakeCandidate(costs[Cost::kIntraDc] + static_cast<int32_t>(bits + kQuantiserBits) * kBitCost,
                           measure.Error(pixels), q, BlockType::kIntra));
  }
}

void AddRaw(const Pixels &source, const Costs &costs, const ErrorMeasure &measure, CandidateList &list) {
  // The error is measured rather than taken as zero, since for a half-resolution block even an
  // exact copy can differ from the full area.
  list.Add(MakeCandidate(64 * costs[Cost::kColour], measure.Error(source), 0, BlockType::kRaw));
}

void AddResidue(const Pixels &source, const Pixels &prediction, const Costs &costs, const ErrorMeasure &measure,
                CandidateList &list) {
  std::array<int32_t, 64> residue;
  for (int p = 0; p < 64; ++p) residue[p] = static_cast<int8_t>(static_cast<uint8_t>(source[p] - prediction[p]));
  // Each use changes one value, so the error is brought up to date at that pixel alone.
  Pixels pixels = prediction;
  int32_t error = measure.Error(pixels);
  SweepResidue(residue, [&](const ResidueStep &s) {
    const uint32_t p = s.position;
    const auto now = static_cast<uint8_t>(prediction[p] + (*s.values)[p]);
    // Takes out the pixel's old error and puts in its new one: with source 100, going from 96 to
    // 100 adds 0 - 4. It must run before the pixel is overwritten.
    error += std::abs(source[p] - now) - std::abs(source[p] - pixels[p]);
    pixels[p] = now;
    // Storing uses - 1 matches CodeBlock, which adds the one back.
    list.Add(MakeCandidate(costs[Cost::kMotion] + static_cast<int32_t>(s.bits + kMaskCountBits) * kBitCost, error,
              static_cast<uint16_t>(s.uses - 1), BlockType::kResidue));
    return error != 0;
  });
}

void AddInter(const Pixels &source, const Pixels &prediction, const Costs &costs, const ErrorMeasure &measure,
              CandidateList &list) {
  BlockSamples samples, transformed;
  for (int p = 0; p < 64; ++p) samples[p] = static_cast<int8_t>(static_cast<uint8_t>(source[p] - prediction[p]));
  ForwardTransform(samples, transformed);
  const TransformStores transform = BestTransformStores();
  const QuantiseFn quantise = BestQuantiser();
  for (uint32_t q = 0; q < kQuantiserCount; ++q) {
    Coefficients coef, coded;
    const bool ac = quantise(transformed, kInterQuant[q], coef);
    coef[0] = std::clamp(coef[0], -kMaxInterDc, kMaxInterDc);
    const uint32_t bits = CoefficientBits(coef, coded);
    // Starts afresh from the prediction for each quantiser, because the transform adds in place.
    Pixels pixels = prediction;
    transform.add(coded, kInterDequant[q], pixels.data(), 8);
    list.Add(MakeCandidate(costs[Cost::kInterDc] + costs[Cost::kMotion] + static_cast<int32_t>(bits + kQuantiserBits) * kBitCost,
              measure.Error(pixels), static_cast<uint16_t>(q), BlockType::kInter));
    // Tested after the candidate is added, so unlike in AddIntra the first coding with only a DC
    // is still offered.
    if (!ac) break;
  }
}

}  // namespace zelm::encoder
