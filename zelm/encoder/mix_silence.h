// The audio delay of a mix: every coded track starts with silence, delivered by a
// wrapper around the track's own sample callback.
#pragma once

#include <cstdint>

#include "zelm/encoder/audio_track.h"

namespace zelm::mix {

// Bytes of leading silence for a delay argument: 0 none; n > 0, n - 1 frames at
// rate_num / rate_den; n < 0, -n milliseconds. Whole 4-byte groups, at most what a
// u32 count holds.
uint32_t LeadingSilenceBytes(int32_t delay, uint32_t bytes_per_second, uint32_t rate_num, uint32_t rate_den);

// Puts the wrapper in front of the track's source with the silence for `delay`.
void DelayTrack(encoder::AudioTrack &track, int32_t delay, uint32_t rate_num, uint32_t rate_den);

}  // namespace zelm::mix
