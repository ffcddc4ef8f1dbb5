// One frame record of a mix: the audio packets of the output tracks, then the input's
// video packet byte for byte.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil.h"
#include "zelm/encoder/mix_tracks.h"

namespace zelm::mix {

struct FrameTiming {
  uint32_t frame;  // 0-based
  uint32_t rate_num, rate_den;
  void *owner;     // handed to the sample callbacks (the progress record)
};

enum class FrameResult { kWritten, kMalformed, kOutOfMemory };

// Writes the output record for the input record `record` at the output's position.
// An input packet that runs past the record, or whose size is not whole words, makes
// the record malformed.
FrameResult MixFrame(std::span<const uint8_t> record, TrackPlan &plan, const FrameTiming &timing, ORVFile *output);

}  // namespace zelm::mix
