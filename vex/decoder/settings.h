// Settings that VexSetFrameRate, VexSetReadSpeed and VexUseMMX make for later calls.
#pragma once

#include <cstdint>

namespace vexor {

// The frame-rate word used by opens with the replace-rate flag.
int32_t ReplacementFrameRate();
// Bytes per second for opens with the slow-device flag.
uint32_t SimulatedReadSpeed();
// True when frames are decoded with the SIMD routines.
bool SimdEnabled();

}  // namespace vexor
