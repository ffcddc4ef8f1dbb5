// Resampling weights of one axis: for each output coordinate, the input coordinates it
// reads and their normalised weights. Computed once per (input size, output size,
// kernel) and reused for every row or column of every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/picture/frame.h"

namespace orv::picture {

// The kernels' values and radii.
double KernelValue(Kernel kernel, double x);
double KernelRadius(Kernel kernel);

struct AxisWeights {
  uint32_t input_size = 0;
  uint32_t output_size = 0;
  std::vector<uint32_t> first;   // output_size + 1 offsets into weight and source
  std::vector<double> weight;    // normalised, in increasing input coordinate order
  std::vector<uint32_t> source;  // input coordinate of each tap, mirrored into range
  uint32_t max_taps = 0;         // the most taps of any output coordinate
  uint32_t max_span = 0;         // the widest range of (unmirrored) coordinates one output reads

  uint32_t Taps(uint32_t i) const { return first[i + 1] - first[i]; }
};

// Sizes are at least 1. Taps of weight exactly 0 are left out: they add nothing to a sum.
AxisWeights BuildAxisWeights(uint32_t input_size, uint32_t output_size, Kernel kernel);

// Where an input coordinate outside [0, n) is read from.
inline uint32_t MirrorCoordinate(int64_t j, uint32_t n) {
  if (j < 0) return static_cast<uint32_t>((-j) % n);
  if (j >= n) return n - static_cast<uint32_t>((j - n + 1) % n) - 1;
  return static_cast<uint32_t>(j);
}

}  // namespace orv::picture
