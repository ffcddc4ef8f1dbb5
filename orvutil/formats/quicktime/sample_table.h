// The sample tables of a track turned into places in the file: every video sample's
// offset and size, the sound track's chunks as runs of sample frames, and the sample
// shown at a media time.
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/formats/quicktime/movie.h"

namespace orv::qt {

struct SampleRef {
  uint64_t offset;
  uint32_t size;  // 0 for a sample the tables place outside the file
};

// False when the tables claim more sample bytes than the file holds.
bool ExpandSamples(const Track &track, uint64_t file_size, std::vector<SampleRef> &samples);

struct SoundChunk {
  uint64_t offset;
  uint64_t first_frame;
  uint32_t frames;
};

// The chunks of a PCM track of bytes_per_frame bytes per sample frame. Chunks outside
// the file are left out. False when the tables claim more than the file holds.
bool ExpandSoundChunks(const Track &track, uint32_t bytes_per_frame, uint64_t file_size,
                       std::vector<SoundChunk> &chunks);

// Finds the sample shown at a media time through the time-to-sample table.
class SampleClock {
 public:
  explicit SampleClock(const Track &track);
  uint32_t SampleAt(uint64_t media_time) const;

 private:
  struct Run {
    uint64_t start_time;
    uint64_t first_sample;
    uint32_t delta;
  };
  std::vector<Run> runs_;
  uint64_t sample_count_ = 0;
};

}  // namespace orv::qt
