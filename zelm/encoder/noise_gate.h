// The noise gate: source pixels that differ from the reference at the same place by
// no more than the plane's threshold take the reference value, so that sensor noise
// does not cost bits in still areas.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zelm/encoder/plane_view.h"

namespace zelm::encoder {

inline constexpr std::array<uint8_t, kPlaneKinds> kNoiseThreshold{2, 1, 1, 3};  // Y, Cr, Cb, alpha

void NoiseGate(std::span<uint8_t> source, std::span<const uint8_t> reference, uint8_t threshold);

}  // namespace zelm::encoder
