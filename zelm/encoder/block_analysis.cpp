// Candidates of one 8x8 block, in the order the costs are cheapest to find out:
// skip and fill may end the list early.
#include "zelm/encoder/block_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "zelm/encoder/candidate_sweeps.h"
#include "zelm/encoder/reduction.h"
#include "zelm/encoder/two_colour.h"

namespace zelm::encoder {
namespace {

// Packs the rows tightly: the source advances by its pitch, the copy by 8.
void Copy8x8(const uint8_t *src, int32_t pitch, Pixels &out) {
  for (int r = 0; r < 8; ++r, src += pitch) std::copy(src, src + 8, out.begin() + 8 * r);
}


// Finishes a list on both exits of AnalyseBlock. The block type's cost is added here, so the
// candidates must arrive without it.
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
  // In key frames reference and prediction stay unset, so callers may read them only when
  // plane.inter is true.
  if (!plane.inter) return;
  Copy8x8(plane.reference.At(ix, iy), plane.reference.pitch, out.reference);
  Copy8x8(plane.reference.At(ix + dx, iy + dy), plane.reference.pitch, out.prediction);
}

// Gathers the pixels, collects candidates from the simplest coding to raw, and hands the list to
// Store.
void AnalyseBlock(const PlaneInputs &plane, uint32_t x, uint32_t y, const SadKernels &sad, BlockRecord &block) {
  BlockPixels px;
  GatherBlock(plane, x, y, block.dx, block.dy, px);
  const BlockSad measure(px.source, sad);
  const Costs &costs = plane.costs;
  CandidateList list;
  if (plane.inter) {
    // Skip is measured against the reference at the same place, not at the motion offsets; those
    // serve the motion, residue and inter codings.
    const int32_t skip_error = measure.Error(px.reference);
    list.Add(MakeCandidate(0, skip_error, 0, BlockType::kSkip));
    // No coding can have less error than zero, so the remaining sweeps are left out.
    if (skip_error == 0) return Store(list, costs, block);
  }
  const SortedBlock sorted = SortBlock(px.source.data());
  // When AddFill returns false, the list ends with what it holds: the fill attempt and, in inter
  // frames, skip.
  if (AddFill(FillColour(sorted), costs, measure, list)) {
    AddOwnCodings(px, costs, measure, list);
    if (plane.inter) {
      AddResidue(px.source, px.prediction, costs, measure, list);
      AddInter(px.source, px.prediction, costs, measure, list);
      // Plain motion copies the prediction unchanged, so its error is that of the prediction
      // itself.
      list.Add(MakeCandidate(costs[Cost::kMotion], measure.Error(px.prediction), 0, BlockType::kMotion));
    }
    AddRaw(px.source, costs, measure, list);
  }
  Store(list, costs, block);
}

}  // namespace zelm::encoder
