// The running price of each kind of coded value in one plane. Most prices follow a
// history of the bits the last four frames really spent; the colour price is
// estimated from each frame's pixels and corrected by what colours really cost.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zelm/encoder/candidate.h"
#include "zelm/encoder/plane_view.h"

namespace zelm::encoder {

// The ideal order-0 entropy of a histogram, in bytes: round(sum h x min(32, -log2(h/n)) / 8).
uint32_t EntropyBytes(std::span<const uint32_t, 256> histogram);

// What the plane writer reports per plane: bits spent on each bundle's chunks (count
// fields included, code-tree descriptions not) and the values coded.
struct BundleSpend {
  uint64_t bits = 0;
  uint32_t values = 0;
};
struct PlaneSpend {
  BundleSpend block_types, sub_block_types, colours, pattern_bytes, x_offsets, y_offsets, intra_dc, inter_dc, runs;
};

class CostModel {
 public:
  explicit CostModel(PlaneKind kind);

  // Before each frame: each historied price from its four frames, clamped; the
  // history shifts by one.
  void NextFrame();
  // Before the plane's analysis: the colour price from its pixels (inter frames count
  // only pixels that changed by more than 1 from the reference).
  void EstimateColour(const PlaneView &source, const PlaneView *reference);
  // After the plane is written.
  void Record(const PlaneSpend &spend);

  const Costs &costs() const { return costs_; }

 private:
  struct History {
    std::array<int64_t, 4> bits;
    std::array<int64_t, 4> values;
  };
  void Enter(Cost c, uint64_t bits, uint32_t values);

  Costs costs_;
  std::array<History, kCostCount> history_{};
  int32_t colour_estimate_ = 0;
  int32_t colour_correction_ = 0;
};

}  // namespace zelm::encoder
