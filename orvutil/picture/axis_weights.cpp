/*
 * Computes, for each output sample along one axis, which input samples contribute and with what
 * weight. BuildAxisWeights maps the sample to an input position, evaluates KernelValue within the
 * reach derived from KernelRadius, and scales the weights to a sum of 1. Results lie in flat
 * lists: those of output i run from first[i] up to first[i + 1] in both weight and source.
 */
#include "orvutil/picture/axis_weights.h"

#include <algorithm>
#include <cmath>

namespace orv::picture {

double KernelValue(Kernel kernel, double x) {
  double a = std::fabs(x);
  switch (kernel) {
    case Kernel::kCubic:
      // Mitchell-Netravali with B = C = 1/3.
      if (a < 1) return 7.0 / 6.0 * a * a * a - 2.0 * a * a + 8.0 / 9.0;
      // Meets the inner piece at 1/18 for a = 1, reaches 0 at 2 and dips below zero in between, so
      // weights can be negative.
      if (a < 2) return -7.0 / 18.0 * a * a * a + 2.0 * a * a - 10.0 / 3.0 * a + 16.0 / 9.0;
      return 0;
    case Kernel::kTent:
      return a < 1 ? 1 - a : 0;
    case Kernel::kBox:
      // Open on one side, so a position midway between two samples takes exactly one of them.
      return (x > -0.5 && x <= 0.5) ? 1 : 0;
  }
  return 0;
}

// Must match where KernelValue drops to zero, or contributing samples would be missed.
double KernelRadius(Kernel kernel) {
  switch (kernel) {
    case Kernel::kCubic: return 2;
    case Kernel::kTent: return 1;
    case Kernel::kBox: return 0.5;
  }
  return 1;
}

AxisWeights BuildAxisWeights(uint32_t n, uint32_t m, Kernel kernel) {
  AxisWeights axis;
  axis.input_size = n;
  axis.output_size = m;
  axis.first.reserve(size_t{m} + 1);
  axis.first.push_back(0);
  const double r = KernelRadius(kernel);
  // First and last samples line up. A single output sample has no spacing to speak of:
  // it sits in the middle and sees the whole input.
  double s = n == 1 ? m : static_cast<double>(m - 1) / static_cast<double>(n - 1);
  double centre_offset = 0;
  if (m == 1 && n > 1) {
    s = 1.0 / n;
    centre_offset = (n - 1) / 2.0;
  }
  const bool enlarging = s >= 1;
  // When reducing, the kernel widens to cover all the input: 5 samples to 3 gives s = 0.5, and a
  // tent reaches 2 samples each way.
  const double reach = enlarging ? r : r / s;
  std::vector<double> raw;
  for (uint32_t i = 0; i < m; ++i) {
    double x = m == 1 && n > 1 ? centre_offset : i / s;
    auto lo = static_cast<int64_t>(std::ceil(x - reach));
    auto hi = static_cast<int64_t>(std::floor(x + reach));
    raw.clear();
    double sum = 0;
    for (int64_t j = lo; j <= hi; ++j) {
      // In that case output 1 sits at x = 2 and gets 0, 0.25, 0.5, 0.25, 0; the zeros are dropped
      // below.
      double w = enlarging ? KernelValue(kernel, x - j) : s * KernelValue(kernel, s * (x - j));
      raw.push_back(w);
      sum += w;
    }
    size_t start = axis.weight.size();
    // Start reversed so that the first weight kept sets both ends.
    int64_t first_used = hi, last_used = lo;
    if (sum != 0) {
      for (int64_t j = lo; j <= hi; ++j) {
        double w = raw[static_cast<size_t>(j - lo)] / sum;
        if (w == 0) continue;
        axis.weight.push_back(w);
        axis.source.push_back(MirrorCoordinate(j, n));
        first_used = std::min(first_used, j);
        last_used = std::max(last_used, j);
      }
    }
    if (axis.weight.size() == start) {
      // No kernel mass reached an input sample: take the nearest one.
      axis.weight.push_back(1.0);
      axis.source.push_back(MirrorCoordinate(std::llround(x), n));
      first_used = last_used = 0;
    }
    // Measured on positions before mirroring, whereas max_taps counts the stored weights.
    axis.max_span = std::max(axis.max_span, static_cast<uint32_t>(last_used - first_used + 1));
    axis.first.push_back(static_cast<uint32_t>(axis.weight.size()));
    axis.max_taps = std::max(axis.max_taps, static_cast<uint32_t>(axis.weight.size() - start));
  }
  return axis;
}

}  // namespace orv::picture
