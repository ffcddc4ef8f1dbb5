// Stream parameters and band layout, derived from the sample rate and channel count.
#pragma once

#include <array>
#include <cstdint>

#include "audio/format.h"

namespace taudio {

struct StreamParams {
  uint32_t frame_length = 0;  // N: interleaved samples per frame
  uint32_t overlap = 0;       // L: samples shared by consecutive frames
  uint32_t overlap_shift = 0; // log2(L)
  uint32_t half_rate = 0;     // H: (rate * channels + 1) / 2
  uint32_t band_count = 0;    // B
  std::array<uint32_t, kMaxBands + 1> edges{};  // E[0..B]: first bin of each band, N/2 last
};

// False when the rate or channel count cannot make a stream (channels other than 1
// or 2, rate 0).
bool ComputeStreamParams(uint32_t rate, uint32_t channels, StreamParams &out);

// The quantiser step of a step index, exactly as both sides must form it.
float StepFromIndex(uint32_t index);

}  // namespace taudio
