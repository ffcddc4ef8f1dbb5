// Rounding half away from zero without a library call: the encoder rounds every
// coefficient of every trial step this way, so it must stay inline.
#pragma once

#include <cmath>
#include <cstdint>

namespace taudio {

// Same result as std::round for every float (floats of 2^23 and up are integers).
inline float RoundHalfAway(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return v;
  const auto whole = static_cast<float>(static_cast<int32_t>(v));  // toward zero, exact
  const float fraction = v - whole;                                // exact
  if (fraction >= 0.5f) return whole + 1.0f;
  if (fraction <= -0.5f) return whole - 1.0f;
  return whole;
}

}  // namespace taudio
