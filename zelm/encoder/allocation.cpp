/*
 * Spends a byte budget greedily over many candidate lists. A max-heap holds at most one pending
 * step per list, and taking a step queues that list's following one.
 */
#include "zelm/encoder/allocation.h"

#include <algorithm>

namespace zelm::encoder {
namespace {

struct Step {
  double slope;
  uint32_t list;
  bool operator<(const Step &o) const { return slope < o.slope || (slope == o.slope && list > o.list); }
};

}  // namespace

void Allocate(std::span<const std::span<const Candidate>> lists, uint32_t budget_bytes, std::vector<uint8_t> &chosen) {
  chosen.assign(lists.size(), 0);
  if (budget_bytes >= kUnlimitedBudget) {
    for (size_t i = 0; i < lists.size(); ++i)
      chosen[i] = static_cast<uint8_t>(lists[i].empty() ? 0 : lists[i].size() - 1);
    return;
  }
  // Signed 64-bit, because the starting entries alone may push it below zero; the loop then never
  // runs and each list stays at entry 0.
  int64_t budget = int64_t{budget_bytes} * kCostPerByte;
  std::vector<Step> heap;
  heap.reserve(lists.size());
  auto queue_next = [&](uint32_t i) {
    const std::span<const Candidate> l = lists[i];
    const uint32_t at = chosen[i];
    if (at + 1u >= l.size()) return;
    const double dc = static_cast<double>(l[at + 1].cost) - l[at].cost;
    const double de = static_cast<double>(l[at].error) - l[at + 1].error;
    // A step with no extra cost has no finite slope; the factor 1e30 avoids the division and ranks
    // its gain ahead of ordinary paid steps.
    heap.push_back({dc > 0 ? de / dc : de * 1e30, i});
    std::push_heap(heap.begin(), heap.end());
  };
  for (uint32_t i = 0; i < lists.size(); ++i) {
    if (lists[i].empty()) continue;
    budget -= lists[i][0].cost;
    queue_next(i);
  }
  while (budget > 0 && !heap.empty()) {
    std::pop_heap(heap.begin(), heap.end());
    const uint32_t i = heap.back().list;
    heap.pop_back();
    const std::span<const Candidate> l = lists[i];
    budget -= int64_t{l[chosen[i] + 1u].cost} - l[chosen[i]].cost;
    ++chosen[i];
    queue_next(i);
  }
}

}  // namespace zelm::encoder
