/*
 * Prices are fixed-point, in 1/256 bit per coded value. Within a frame NextFrame sets the
 * historied prices, EstimateColour then sets the colour price, and Record feeds back the bits
 * really spent once the plane is written. Record measures the colour error against the estimate
 * EstimateColour left behind, so that order matters.
 */
#include "zelm/encoder/cost_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zelm::encoder {
namespace {

struct Limits {
  int32_t min, max;
};
// Indexed by Cost, in 1/256 bit: 1024 means four bits.
constexpr std::array<Limits, kCostCount> kLimits{
    {{102, 1024}, {76, 1024}, {640, 2048}, {8192, 16384}, {1024, 2560}, {1152, 2816}, {947, 2816}, {384, 1024}}};

// Starting history per frame (bits / values, times ten) for Y; Cr and Cb; alpha. The
// colour price has none.
constexpr std::array<std::array<int32_t, kCostCount>, 3> kStartTenths{{
    {17, 13, 0, 510, 80, 94, 60, 35},
    {12, 10, 0, 550, 90, 98, 65, 35},
    {13, 9, 0, 510, 70, 92, 57, 31},
}};

// Bundles report only when they coded more than this many values.
constexpr uint32_t kMinValues = 10;

}  // namespace

uint32_t EntropyBytes(std::span<const uint32_t, 256> histogram) {
  uint64_t n = 0;
  for (uint32_t h : histogram) n += h;
  double bits = 0;
  // Empty bins are skipped because their logarithm is infinite, so an empty histogram gives 0
  // without dividing by n. Two values seen 4 times each take 8 bits, 1 byte.
  for (uint32_t h : histogram)
    if (h) bits += h * std::min(32.0, -std::log2(static_cast<double>(h) / static_cast<double>(n)));
  return static_cast<uint32_t>(std::lround(bits / 8));
}

CostModel::CostModel(PlaneKind kind) {
  const auto &start = kStartTenths[kind == PlaneKind::kY ? 0 : kind == PlaneKind::kAlpha ? 2 : 1];
  for (uint32_t c = 0; c < kCostCount; ++c) {
    history_[c].bits.fill(start[c]);
    history_[c].values.fill(10);
  }
  // All four slots are equal here, so the shift changes nothing: a start of 17 tenths gives 256 x
  // 68 / 40 = 435.
  NextFrame();
  costs_[Cost::kColour] = kLimits[static_cast<uint32_t>(Cost::kColour)].min;
}

void CostModel::NextFrame() {
  for (uint32_t c = 0; c < kCostCount; ++c) {
    if (c == static_cast<uint32_t>(Cost::kColour)) continue;
    History &h = history_[c];
    int64_t bits = 0, values = 0;
    for (int i = 0; i < 4; ++i) bits += h.bits[i], values += h.values[i];
    const int64_t v = values ? 256 * bits / values : kLimits[c].max;
    costs_.value[c] = static_cast<int32_t>(std::clamp<int64_t>(v, kLimits[c].min, kLimits[c].max));
    // Slot 0 keeps its figure after the shift; unless Record replaces it, the latest figure counts
    // again in the next price.
    std::copy_backward(h.bits.begin(), h.bits.begin() + 3, h.bits.end());
    std::copy_backward(h.values.begin(), h.values.begin() + 3, h.values.end());
  }
}

void CostModel::EstimateColour(const PlaneView &source, const PlaneView *reference) {
  std::array<uint32_t, 256> histogram{};
  uint32_t counted = 0;
  int previous = -1;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t *row = source.At(0, static_cast<int32_t>(y));
    const uint8_t *ref = reference ? reference->At(0, static_cast<int32_t>(y)) : nullptr;
    for (uint32_t x = 0; x < source.width; ++x) {
      const int v = row[x];
      // A run of equal pixels counts once, even across a row's end, since previous also follows
      // pixels that are not counted.
      const bool counts = v != previous && (!ref || std::abs(v - ref[x]) > 1);
      previous = v;
      if (!counts) continue;
      ++histogram[static_cast<uint32_t>(v)];
      ++counted;
    }
  }
  const auto &lim = kLimits[static_cast<uint32_t>(Cost::kColour)];
  // Bytes to 1/256 bits is 8 x 256 = 2048: 500 bytes over 1000 counted pixels give 1024.
  colour_estimate_ =
      counted ? static_cast<int32_t>(int64_t{EntropyBytes(histogram)} * 2048 / counted) : lim.min;
  costs_[Cost::kColour] = std::clamp(colour_estimate_ + colour_correction_, lim.min, lim.max);
}

void CostModel::Enter(Cost c, uint64_t bits, uint32_t values) {
  History &h = history_[static_cast<uint32_t>(c)];
  h.bits[0] = static_cast<int64_t>(bits);
  h.values[0] = int64_t{values} + 1;
}

void CostModel::Record(const PlaneSpend &s) {
  if (s.block_types.values > kMinValues) Enter(Cost::kBlockType, s.block_types.bits, s.block_types.values);
  if (s.sub_block_types.values > kMinValues)
    Enter(Cost::kSubBlockType, s.sub_block_types.bits, s.sub_block_types.values);
  // The pattern price is for eight pattern bytes together, hence the division.
  if (s.pattern_bytes.values > kMinValues) Enter(Cost::kPattern, s.pattern_bytes.bits, s.pattern_bytes.values / 8);
  // One motion price covers an x and y offset pair, so both bit counts are divided by the number
  // of x offsets.
  if (s.x_offsets.values > kMinValues)
    Enter(Cost::kMotion, s.x_offsets.bits + s.y_offsets.bits, s.x_offsets.values);
  if (s.intra_dc.values > kMinValues) Enter(Cost::kIntraDc, s.intra_dc.bits, s.intra_dc.values);
  if (s.inter_dc.values > kMinValues) Enter(Cost::kInterDc, s.inter_dc.bits, s.inter_dc.values);
  if (s.runs.values > kMinValues) Enter(Cost::kRunValue, s.runs.bits, s.runs.values);
  // The correction is replaced, not accumulated, and is taken from the unclamped estimate: 1024
  // estimated and 1100 spent raises the next estimate by 76.
  if (s.colours.values > kMinValues)
    colour_correction_ =
        static_cast<int32_t>(256 * static_cast<int64_t>(s.colours.bits) / (int64_t{s.colours.values} + 1)) -
        colour_estimate_;
}

}  // namespace zelm::encoder
