// Candidates of one 8x8 block, in the order the costs are cheapest to find out:
// skip and fill may end the list early.
#include "zelm/encoder/block_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "zelm/encoder/candidate_sweeps.h"
#include "zelm/encoder/forward_transform.h"
#include "zelm/encoder/reduction.h"
#include "zelm/encoder/residue_sweep.h"
#include "zelm/encoder/two_colour.h"
#include "zelm/format/coefficients.h"

namespace zelm::encoder {
namespace {

void Copy8x8(const uint8_t *src, int32_t pitch, Pixels &out) {
  for (int r = 0; r < 8; ++r, src += pitch) std::copy(src, src + 8, out.begin() + 8 * r);
}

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
  const SadKernels &sad_;
};

void AddResidue(const BlockPixels &px, const Costs &costs, const BlockSad &measure, CandidateList &list) {
  std::array<int32_t, 64> residue;
  for (int p = 0; p < 64; ++p) residue[p] = static_cast<int8_t>(static_cast<uint8_t>(px.source[p] - px.prediction[p]));
  Pixels pixels;
  SweepResidue(residue, [&](const ResidueStep &s) {
    for (int p = 0; p < 64; ++p) pixels[p] = static_cast<uint8_t>(px.prediction[p] + (*s.values)[p]);
    const int32_t error = measure.Error(pixels);
    list.Add(MakeCandidate(costs[Cost::kMotion] + static_cast<int32_t>(s.bits + kMaskCountBits) * kBitCost, error,
              static_cast<uint16_t>(s.uses - 1), BlockType::kResidue));
    return error != 0;
  });
}

void AddInter(const BlockPixels &px, const Costs &costs, const BlockSad &measure, CandidateList &list) {
  BlockSamples samples, transformed;
  for (int p = 0; p < 64; ++p) samples[p] = static_cast<int8_t>(static_cast<uint8_t>(px.source[p] - px.prediction[p]));
  ForwardTransform(samples, transformed);
  for (uint32_t q = 0; q < kQuantiserCount; ++q) {
    Coefficients coef, coded;
    const bool ac = Quantise(transformed, kInterQuant[q], coef);
    coef[0] = std::clamp(coef[0], -kMaxInterDc, kMaxInterDc);
    const uint32_t bits = CoefficientBits(coef, coded);
    BlockValues values;
    InverseTransform(coded, kInterDequant[q], values);
    Pixels pixels = px.prediction;
    AddBlock(values, pixels.data(), 8);
    list.Add(MakeCandidate(costs[Cost::kInterDc] + costs[Cost::kMotion] + static_cast<int32_t>(bits + kQuantiserBits) * kBitCost,
              measure.Error(pixels), static_cast<uint16_t>(q), BlockType::kInter));
    if (!ac) break;
  }
}

void Store(CandidateList &list, const Costs &costs, BlockRecord &block) {
  for (Candidate &c : list.span()) c.cost += static_cast<uint32_t>(costs[Cost::kBlockType]);
  ReduceBlockList(list);
  block.candidate_count = static_cast<uint8_t>(list.size());
  for (uint32_t i = 0; i < list.size(); ++i) block.candidates[i] = list[i];
  Choose(block, 0);
}

// Everything a block offers when no early end applies, after skip and fill.
void AddOwnCodings(const BlockPixels &px, const Costs &costs, const BlockSad &measure, CandidateList &list) {
  AddPattern(px.source, costs, measure, list);
  AddRunPasses(px.source, costs, measure, list);
  AddIntra(px.source, costs, measure, list);
}

}  // namespace

void GatherBlock(const PlaneInputs &plane, uint32_t x, uint32_t y, int32_t dx, int32_t dy, BlockPixels &out) {
  const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  Copy8x8(plane.source.At(ix, iy), plane.source.pitch, out.source);
  if (!plane.inter) return;
  Copy8x8(plane.reference.At(ix, iy), plane.reference.pitch, out.reference);
  Copy8x8(plane.reference.At(ix + dx, iy + dy), plane.reference.pitch, out.prediction);
}

void AnalyseBlock(const PlaneInputs &plane, uint32_t x, uint32_t y, const SadKernels &sad, BlockRecord &block) {
  BlockPixels px;
  GatherBlock(plane, x, y, block.dx, block.dy, px);
  const BlockSad measure(px.source, sad);
  const Costs &costs = plane.costs;
  CandidateList list;
  if (plane.inter) {
    const int32_t skip_error = measure.Error(px.reference);
    list.Add(MakeCandidate(0, skip_error, 0, BlockType::kSkip));
    if (skip_error == 0) return Store(list, costs, block);
  }
  const SortedBlock sorted = SortBlock(px.source.data());
  if (AddFill(FillColour(sorted), costs, measure, list)) {
    AddOwnCodings(px, costs, measure, list);
    if (plane.inter) {
      AddResidue(px, costs, measure, list);
      AddInter(px, costs, measure, list);
      list.Add(MakeCandidate(costs[Cost::kMotion], measure.Error(px.prediction), 0, BlockType::kMotion));
    }
    AddRaw(px.source, costs, measure, list);
  }
  Store(list, costs, block);
}

}  // namespace zelm::encoder
