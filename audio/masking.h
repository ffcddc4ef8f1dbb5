// The encoder's masking model: how much quantisation noise each band may carry, and
// the coarsest step that keeps the band's noise under it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audio/format.h"
#include "audio/stream_params.h"

struct TAEncoder;

namespace taudio {

// Hearing floor per band index (10^(dB/10)), raised by the compression level.
inline constexpr std::array<float, kMaxBands> kHearingFloor = {
    1e6f,       1e3f,       398.10718f, 251.18864f, 63.095734f, 15.848932f, 10.0f,
    6.3095737f, 5.0118723f, 3.1622777f, 2.5118864f, 1.9952623f, 1.5848932f, 1.2589254f,
    1.2589254f, 1.2589254f, 1.5848932f, 2.5118864f, 6.3095737f, 10.0f,      31.622776f,
    50.118725f, 79.43282f,  100.0f,     1000.0f};

// Weight with which a band's energy reaches the band `distance` above it.
inline constexpr int32_t kSpreadingMinDistance = -3;
inline constexpr std::array<float, 11> kBandSpreading = {3.8e-06f,  0.0010497f, 0.1347701f, 1.0f,
                                                         0.07875f,  0.0146941f, 0.0052495f, 0.0005273f,
                                                         5.07e-05f, 4.8e-06f,   4e-07f};
float BandSpreading(int32_t distance);

// norm[k] = 1 / (total weight of band k's energy over the bands that exist).
void ComputeSpreadingNorms(const StreamParams &params, std::span<float, kMaxBands> norms);

// The step each band of the frame's coefficients (bin 0 already set to 1, 1) needs at
// compression level `level`, before the carried floor. Slots past the band count get 0.
void ChooseBandSteps(TAEncoder &e, uint32_t level, std::span<float, kMaxBands> steps);

}  // namespace taudio
