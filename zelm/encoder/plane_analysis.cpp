/*
 * Takes the planes of a frame from pixels to one coding per block. Reset sizes the block and area
 * records, the search and analysis stages fill them through a ParallelFor, and AllocateBlocks,
 * then MergeAreas, spend the byte budget over the planes together. The order matters: motion
 * offsets must be in the block records before AnalyseBlocks is handed them, and MergeAreas adds up
 * the costs AllocateBlocks settled on. CodeChosenBlock then turns a finished record back into its
 * code from the same input planes.
 */
#include "zelm/encoder/plane_analysis.h"

#include <algorithm>

#include "zelm/encoder/allocation.h"
#include "zelm/encoder/motion_search.h"
#include "zelm/encoder/reduction.h"

namespace zelm::encoder {

void RunSerially(uint32_t count, const std::function<void(uint32_t item)> &item) {
  for (uint32_t i = 0; i < count; ++i) item(i);
}

void PlaneAnalysis::Reset(const PlaneInputs &inputs) {
  inputs_ = inputs;
  blocks_x_ = inputs.source.width / kBlockSize;
  blocks_y_ = inputs.source.height / kBlockSize;
  // Old records are overwritten even when the size stays the same, so no offsets or choices of an
  // earlier frame carry over.
  blocks_.assign(size_t{blocks_x_} * blocks_y_, BlockRecord{});
  areas_.assign(size_t{areas_x()} * areas_y(), AreaChoices{});
}

void PlaneAnalysis::SearchMotion(const SadKernels &sad, const ParallelFor &run) {
  // Key frames have no motion, so their offsets stay as Reset left them.
  if (!inputs_.inter) return;
  run(static_cast<uint32_t>(blocks_.size()), [&](uint32_t i) {
    // The qualifier is needed because the member function hides the free one. Records are in
    // raster order: with 5 blocks across, item 7 is column 2, row 1.
    const Motion m = encoder::SearchMotion(inputs_.source, inputs_.reference, (i % blocks_x_) * kBlockSize,
                                           (i / blocks_x_) * kBlockSize, sad);
    // Offsets lie within -15..15, so the narrowing loses nothing.
    blocks_[i].dx = static_cast<int8_t>(m.dx);
    blocks_[i].dy = static_cast<int8_t>(m.dy);
  });
}

void PlaneAnalysis::AnalyseBlocks(const SadKernels &sad, const ParallelFor &run) {
  run(static_cast<uint32_t>(blocks_.size()), [&](uint32_t i) {
    AnalyseBlock(inputs_, (i % blocks_x_) * kBlockSize, (i / blocks_x_) * kBlockSize, sad, blocks_[i]);
  });
}

void PlaneAnalysis::AnalyseAreas(const SadKernels &sad, const ParallelFor &run) {
  const uint32_t ax = areas_x();
  run(static_cast<uint32_t>(areas_.size()),
      [&](uint32_t i) { AnalyseArea(inputs_, (i % ax) * 16, (i / ax) * 16, sad, areas_[i]); });
}

void AllocateBlocks(std::span<PlaneAnalysis *const> planes, uint32_t budget_bytes) {
  // The spans point into the block records, which must not be resized before Allocate returns.
  std::vector<std::span<const Candidate>> lists;
  for (PlaneAnalysis *p : planes)
    for (BlockRecord &b : p->blocks()) lists.emplace_back(b.candidates.data(), b.candidate_count);
  std::vector<uint8_t> chosen;
  Allocate(lists, budget_bytes, chosen);
  size_t i = 0;
  for (PlaneAnalysis *p : planes)
    for (BlockRecord &b : p->blocks()) {
      // Choices come back in list order, so this loop must walk planes and blocks exactly as the
      // one above.
      Choose(b, chosen[i++]);
    }
}

void MergeAreas(std::span<PlaneAnalysis *const> planes, uint32_t budget_bytes) {
  int64_t outside = 0;
  std::vector<std::span<const Candidate>> lists;
  for (PlaneAnalysis *p : planes) {
    // Area counts round down: a plane 5 blocks wide has 2 areas across, and its fifth column is in
    // none. Such blocks keep their choice, and their cost is set aside first.
    for (uint32_t by = 0; by < p->blocks_y(); ++by)
      for (uint32_t bx = 0; bx < p->blocks_x(); ++bx)
        if (bx >= 2 * p->areas_x() || by >= 2 * p->areas_y()) outside += p->block(bx, by).cost;
    for (uint32_t ay = 0; ay < p->areas_y(); ++ay)
      for (uint32_t ax = 0; ax < p->areas_x(); ++ax) {
        AreaChoices &a = p->areas()[ay * p->areas_x() + ax];
        Candidate keep{0, 0, 0, kKeepFourBlocks};
        for (uint32_t k = 0; k < 4; ++k) {
          const BlockRecord &c = p->block(2 * ax + k % 2, 2 * ay + k / 2);
          keep.cost += c.cost;
          keep.error += c.error;
        }
        CandidateList list;
        for (uint32_t i = 0; i < a.count; ++i) list.Add(a.entries[i]);
        list.Add(keep);
        ReduceToHull(list);
        a.count = static_cast<uint8_t>(std::min<uint32_t>(list.size(), kMaxAreaCandidates + 1));
        for (uint32_t i = 0; i < a.count; ++i) a.entries[i] = list[i];
        lists.emplace_back(a.entries.data(), a.count);
      }
  }
  // The blocks outside areas may cost more than the budget, so the difference is signed and held
  // at 0 before the unsigned conversion.
  const int64_t left = int64_t{budget_bytes} - outside / kCostPerByte;
  std::vector<uint8_t> chosen;
  Allocate(lists, static_cast<uint32_t>(std::max<int64_t>(left, 0)), chosen);
  size_t i = 0;
  for (PlaneAnalysis *p : planes)
    for (uint32_t ay = 0; ay < p->areas_y(); ++ay)
      for (uint32_t ax = 0; ax < p->areas_x(); ++ax) {
        AreaChoices &a = p->areas()[ay * p->areas_x() + ax];
        a.chosen = chosen[i++];
        const Candidate &c = a.entries[a.chosen];
        if (c.type == kKeepFourBlocks) continue;
        // The top-left record takes the whole cost and error and the other three take none, so a
        // sum over blocks counts the area once.
        const auto scaled = static_cast<uint8_t>(BlockType::kScaled);
        auto set = [](BlockRecord &r, uint32_t cost, uint32_t error, uint16_t parameter, uint8_t type) {
          r.type = type, r.parameter = parameter, r.cost = cost, r.error = error;
        };
        set(p->block(2 * ax, 2 * ay), c.cost, c.error, c.parameter, scaled);
        set(p->block(2 * ax + 1, 2 * ay), 0, 0, c.parameter, c.type);
        set(p->block(2 * ax, 2 * ay + 1), 0, 0, 0, scaled);
        set(p->block(2 * ax + 1, 2 * ay + 1), 0, 0, 0, scaled);
      }
}

void CodeChosenBlock(const PlaneAnalysis &plane, uint32_t bx, uint32_t by, BlockCode &code) {
  const BlockRecord &b = plane.block(bx, by);
  const PlaneInputs &in = plane.inputs();
  BlockInputs inputs;
  // The bottom blocks of a scaled area carry this type too, so callers must pass only its top-left
  // block; bx + 1 then exists, since areas are whole.
  if (b.type == static_cast<uint8_t>(BlockType::kScaled)) {
    // The sub-block: the half-resolution area coded with the type the top-right
    // block carries.
    const BlockRecord &right = plane.block(bx + 1, by);
    HalfResolution(in.source, bx * kBlockSize, by * kBlockSize, inputs.source);
    CodeBlock(static_cast<BlockType>(right.type), b.parameter, inputs, code);
    return;
  }
  BlockPixels px;
  GatherBlock(in, bx * kBlockSize, by * kBlockSize, b.dx, b.dy, px);
  inputs.source = px.source;
  // A skip block is coded against the reference pixels, whatever offsets the motion search left in
  // its record.
  inputs.prediction = b.type == static_cast<uint8_t>(BlockType::kSkip) ? px.reference : px.prediction;
  inputs.dx = b.dx, inputs.dy = b.dy;
  CodeBlock(static_cast<BlockType>(b.type), b.parameter, inputs, code);
}

}  // namespace zelm::encoder
