// Hull, staircase and thinning of candidate lists. Lists are short (a few hundred
// entries at most), so each step scans the remaining entries.
#include "zelm/encoder/reduction.h"

#include <algorithm>
#include <array>

#include "platform/message_box.h"
#include "zelm/encoder/messages.h"

namespace zelm::encoder {
namespace {

// Needs a non-empty list, since entry 0 is the first best; of entries equal in cost and error the
// earliest wins.
uint32_t Cheapest(const CandidateList &list) {
  uint32_t best = 0;
  for (uint32_t i = 1; i < list.size(); ++i) {
    const Candidate &c = list[i], &b = list[best];
    if (c.cost < b.cost || (c.cost == b.cost && c.error < b.error)) best = i;
  }
  return best;
}

}  // namespace

bool ReduceToHull(CandidateList &list) {
  if (list.size() == 0) return true;
  uint32_t least_error = list[0].error;
  for (const Candidate &c : list.span()) least_error = std::min(least_error, c.error);
  std::array<Candidate, kMaxRawEntries> kept;
  uint32_t n = 0;
  kept[n++] = list[Cheapest(list)];
  bool reached = true;
  // Each step strictly lowers the error, so the walk ends. The list stays unchanged meanwhile,
  // because every step scans all of it.
  while (kept[n - 1].error > least_error) {
    const Candidate &last = kept[n - 1];
    int32_t best = -1;
    double best_slope = 0;
    uint32_t best_step = 0;
    for (uint32_t i = 0; i < list.size(); ++i) {
      const Candidate &c = list[i];
      // Leaves a cost step of at least 1, so the slope never divides by zero.
      if (c.cost <= last.cost || c.error >= last.error) continue;
      const uint32_t step = c.cost - last.cost;
      const double slope = static_cast<double>(last.error - c.error) / step;
      // From cost 10, error 100, an entry at (20, 60) has slope 4 and one at (40, 10) slope 3, so
      // the first is taken and the second follows at 2.5.
      if (best < 0 || slope > best_slope || (slope == best_slope && step < best_step)) {
        best = static_cast<int32_t>(i), best_slope = slope, best_step = step;
      }
    }
    if (best < 0) {
      reached = false;
      break;
    }
    kept[n++] = list[static_cast<uint32_t>(best)];
  }
  for (uint32_t i = 0; i < n; ++i) list[i] = kept[i];
  list.Resize(n);
  return reached;
}

void ReduceToStaircase(CandidateList &list) {
  if (list.size() == 0) return;
  std::array<Candidate, kMaxRawEntries> kept;
  uint32_t n = 0;
  kept[n++] = list[Cheapest(list)];
  // Slope plays no part here: with (10, 100), (20, 95) and (30, 20) all three stay, while the hull
  // goes straight from the first to the third.
  while (kept[n - 1].error > 0) {
    const Candidate &last = kept[n - 1];
    int32_t best = -1;
    for (uint32_t i = 0; i < list.size(); ++i) {
      const Candidate &c = list[i];
      if (c.cost <= last.cost || c.error >= last.error) continue;
      if (best < 0) {
        best = static_cast<int32_t>(i);
        continue;
      }
      const Candidate &b = list[static_cast<uint32_t>(best)];
      if (c.cost < b.cost || (c.cost == b.cost && c.error < b.error)) best = static_cast<int32_t>(i);
    }
    if (best < 0) break;
    kept[n++] = list[static_cast<uint32_t>(best)];
  }
  for (uint32_t i = 0; i < n; ++i) list[i] = kept[i];
  list.Resize(n);
}

void Thin(CandidateList &list, uint32_t keep) {
  const uint32_t n = list.size();
  if (n <= keep) return;
  std::array<Candidate, kMaxBlockCandidates> kept;
  // For 100 entries and a `keep` of 32, k = 1 takes entry 3 and k = 30 entry 95. The step exceeds
  // 1, so no entry repeats, and a `keep` of 1 skips the loop and its division. `keep` must be from
  // 1 to kMaxBlockCandidates.
  for (uint32_t k = 0; k + 1 < keep; ++k) kept[k] = list[static_cast<uint32_t>(uint64_t{k} * (n - 1) / (keep - 1))];
  kept[keep - 1] = list[n - 1];
  for (uint32_t i = 0; i < keep; ++i) list[i] = kept[i];
  list.Resize(keep);
}

void ReduceBlockList(CandidateList &list) {
  // A failed walk does not stop the block: what it kept is still thinned and returned.
  if (!ReduceToHull(list))
    orv::platform::ShowMessageBox(kBoxBandwidthError, kBoxCaption, orv::platform::BoxIcon::kError);
  Thin(list, kMaxBlockCandidates);
}

}  // namespace zelm::encoder
