// The allocation by slope: every block starts at its cheapest entry; then, while
// budget is left, the block whose next entry lowers the error most per unit of cost
// moves on. Lists are in ascending cost and descending error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zelm/encoder/candidate.h"

namespace zelm::encoder {

// Budgets of this many bytes or more allocate nothing: every block takes its last
// (least erroneous) entry.
inline constexpr uint32_t kUnlimitedBudget = 0x100000;

// Bytes to cost units (1/256 bit).
inline constexpr int64_t kCostPerByte = 8 * kBitCost;

// chosen[i] gets the index of the entry list i reached. Steps of equal slope go to the
// earlier list first. The last step may overdraw the budget.
void Allocate(std::span<const std::span<const Candidate>> lists, uint32_t budget_bytes, std::vector<uint8_t> &chosen);

}  // namespace zelm::encoder
