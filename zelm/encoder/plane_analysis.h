// The analysis of the planes of one frame: motion search, 8x8 and 16x16 candidates
// (work items handed to the worker threads, each writing only its own record), the
// allocation over all blocks of all planes and the merge of 16x16 areas. What comes out
// is one chosen coding per block, ready for the plane writer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "zelm/encoder/area_analysis.h"
#include "zelm/encoder/block_analysis.h"
#include "zelm/encoder/block_coding.h"

namespace zelm::encoder {

// Runs item(0) .. item(count - 1), in any order and on any threads; returns when all
// are done. Items write only their own records, so results do not depend on the order.
using ParallelFor = std::function<void(uint32_t count, const std::function<void(uint32_t item)> &item)>;
void RunSerially(uint32_t count, const std::function<void(uint32_t item)> &item);

class PlaneAnalysis {
 public:
  void Reset(const PlaneInputs &inputs);

  // Stages, each over every block or area of the plane.
  void SearchMotion(const SadKernels &sad, const ParallelFor &run);
  void AnalyseBlocks(const SadKernels &sad, const ParallelFor &run);
  void AnalyseAreas(const SadKernels &sad, const ParallelFor &run);

  const PlaneInputs &inputs() const { return inputs_; }
  uint32_t blocks_x() const { return blocks_x_; }
  uint32_t blocks_y() const { return blocks_y_; }
  uint32_t areas_x() const { return blocks_x_ / 2; }
  uint32_t areas_y() const { return blocks_y_ / 2; }
  BlockRecord &block(uint32_t bx, uint32_t by) { return blocks_[by * blocks_x_ + bx]; }
  const BlockRecord &block(uint32_t bx, uint32_t by) const { return blocks_[by * blocks_x_ + bx]; }
  std::vector<BlockRecord> &blocks() { return blocks_; }
  std::vector<AreaChoices> &areas() { return areas_; }
  const std::vector<AreaChoices> &areas() const { return areas_; }

 private:
  PlaneInputs inputs_{};
  uint32_t blocks_x_ = 0, blocks_y_ = 0;
  std::vector<BlockRecord> blocks_;
  std::vector<AreaChoices> areas_;
};

// The allocation over every 8x8 block of the planes with the frame's budget.
void AllocateBlocks(std::span<PlaneAnalysis *const> planes, uint32_t budget_bytes);

// Each whole 16x16 area chooses between its scaled codings and its four blocks' own
// choices (one more allocation, over all areas, with what the blocks outside areas
// leave of the budget). A scaled area's top-left block becomes type 1 with the
// area's parameter, the top-right carries the sub-block type, the bottom two are type
// 1 at no cost.
void MergeAreas(std::span<PlaneAnalysis *const> planes, uint32_t budget_bytes);

// The coding of a block as chosen; for the top-left block of a scaled area, the
// half-resolution sub-block (its pixels at half resolution).
void CodeChosenBlock(const PlaneAnalysis &plane, uint32_t bx, uint32_t by, BlockCode &code);

}  // namespace zelm::encoder
