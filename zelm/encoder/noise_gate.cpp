/*
 * Overwrites source in place, index by index, up to the shorter span; a difference equal to the
 * threshold still counts as noise.
 */
#include "zelm/encoder/noise_gate.h"

#include <algorithm>
#include <cstdlib>

namespace zelm::encoder {

void NoiseGate(std::span<uint8_t> source, std::span<const uint8_t> reference, uint8_t threshold) {
  const size_t n = std::min(source.size(), reference.size());
  for (size_t i = 0; i < n; ++i)
    if (std::abs(source[i] - reference[i]) <= threshold) source[i] = reference[i];
}

}  // namespace zelm::encoder
