// Quantises a frame's coefficients with the chosen step indices and writes the frame:
// bin 0, step indices, then coefficient groups with widths merged into runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audio/format.h"

struct TAEncoder;

namespace taudio {

// The coefficients hold the scaled transform with bin 0 already replaced; c0 and c1
// are the packed floats of the original bin 0. Returns the frame length in bytes.
uint32_t WriteFrame(TAEncoder &e, uint32_t c0, uint32_t c1, std::span<const uint32_t, kMaxBands> step_indices);

}  // namespace taudio
