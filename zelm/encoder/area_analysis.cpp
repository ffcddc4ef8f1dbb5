/*
 * Builds the list of ways to code a 16x16 area as one doubled 8x8 block. AnalyseArea shrinks the
 * area with HalfResolution and hands the small block to the candidate sweeps, along with an
 * AreaError that measures against the full-size source. The collected list is reduced and thinned
 * before it is copied to the area's record.
 */
#include "zelm/encoder/area_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "zelm/encoder/candidate_sweeps.h"
#include "zelm/encoder/reduction.h"

namespace zelm::encoder {
namespace {

// Keeps references to the plane and the kernels, so both must outlive it.
class AreaError final : public ErrorMeasure {
 public:
  AreaError(const PlaneView &plane, uint32_t x, uint32_t y, const SadKernels &sad)
      : plane_(plane), x_(x), y_(y), sad_(sad) {}
  int32_t Error(const Pixels &half) const override { return ScaledError(half, plane_, x_, y_, sad_); }

 private:
  const PlaneView &plane_;
  uint32_t x_, y_;
  const SadKernels &sad_;
};

}  // namespace

void HalfResolution(const PlaneView &plane, uint32_t x, uint32_t y, Pixels &half) {
  for (uint32_t r = 0; r < 8; ++r) {
    const uint8_t *top = plane.At(static_cast<int32_t>(x), static_cast<int32_t>(y + 2 * r));
    const uint8_t *bottom = top + plane.pitch;
    for (uint32_t c = 0; c < 8; ++c) {
      // Sorting drops the extremes: 10, 20, 31, 200 gives (20 + 31) / 2 = 25, so one outlier can't
      // pull the mean.
      std::array<uint8_t, 4> v{top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]};
      std::sort(v.begin(), v.end());
      half[8 * r + c] = static_cast<uint8_t>((v[1] + v[2]) / 2);
    }
  }
}

int32_t ScaledError(const Pixels &half, const PlaneView &plane, uint32_t x, uint32_t y, const SadKernels &sad) {
  return static_cast<int32_t>(
      sad.scaled(half.data(), plane.At(static_cast<int32_t>(x), static_cast<int32_t>(y)), plane.pitch));
}

void AnalyseArea(const PlaneInputs &plane, uint32_t x, uint32_t y, const SadKernels &sad, AreaChoices &area) {
  // Cleared first, so that the early return below leaves an empty list.
  area.count = 0;
  area.chosen = 0;
  Pixels half;
  HalfResolution(plane.source, x, y, half);
  // An area the reference already holds at this resolution is left to skip blocks.
  if (plane.inter && ScaledError(half, plane.reference, x, y, sad) == 0) return;
  const AreaError measure(plane.source, x, y, sad);
  const Costs &costs = plane.costs;
  CandidateList list;
  std::array<uint8_t, 256> all;
  for (uint32_t r = 0; r < 16; ++r) {
    const uint8_t *row = plane.source.At(static_cast<int32_t>(x), static_cast<int32_t>(y + r));
    std::copy(row, row + 16, all.begin() + 16 * r);
  }
  // Afterwards nothing before index 128 exceeds all[128], so the largest of the first 128 is the
  // lower middle value. With 128 pixels of 10 and 128 of 21, the fill is 15.
  std::nth_element(all.begin(), all.begin() + 128, all.end());
  const uint8_t t128 = all[128];
  const uint8_t t127 = *std::max_element(all.begin(), all.begin() + 128);
  if (AddFill(static_cast<uint8_t>((t127 + t128) / 2), costs, measure, list)) {
    AddPattern(half, costs, measure, list);
    AddRunPasses(half, costs, measure, list);
    AddIntra(half, costs, measure, list);
    AddRaw(half, costs, measure, list);
  }
  ReduceToStaircase(list);
  Thin(list, kMaxAreaCandidates);
  // The same amount for every entry, so adding it after the reduction keeps the list's order.
  const auto type_costs = static_cast<uint32_t>(2 * costs[Cost::kBlockType] + costs[Cost::kSubBlockType]);
  for (uint32_t i = 0; i < list.size(); ++i) {
    area.entries[i] = list[i];
    area.entries[i].cost += type_costs;
  }
  area.count = static_cast<uint8_t>(list.size());
}

}  // namespace zelm::encoder
