/*
 * Expands a track's compact tables into forms that are quick to look up. ForEachChunk pairs each
 * chunk's offset with its samples; ExpandSamples uses it to place single samples, and
 * ExpandSoundChunks to build runs of sound frames. Both first compare the claimed amount with the
 * file's size. SampleClock separately turns the duration runs into a search from media time to
 * sample number.
 */
#include "orvutil/formats/quicktime/sample_table.h"

#include <algorithm>

namespace orv::qt {

namespace {

// Walks the chunks with the number of samples each holds (the chunk map gives runs of
// chunks with one count), stopping when the samples run out.
template <typename Visit>
void ForEachChunk(const Track &track, Visit visit) {
  uint64_t sample = 0;
  size_t map = 0;
  // Chunk numbers in the map start at 1, hence chunk + 1. With entries (1, 10) and (3, 5) and 22
  // samples, the chunks get 10, 10 and 2.
  for (size_t chunk = 0; chunk < track.chunk_offsets.size() && sample < track.sample_count; ++chunk) {
    while (map + 1 < track.chunks_map.size() && track.chunks_map[map + 1].first_chunk <= chunk + 1) ++map;
    if (track.chunks_map.empty()) return;
    const uint64_t in_chunk = std::min<uint64_t>(track.chunks_map[map].samples_per_chunk, track.sample_count - sample);
    visit(track.chunk_offsets[chunk], sample, static_cast<uint32_t>(in_chunk));
    sample += in_chunk;
  }
}

uint32_t SampleSize(const Track &track, uint64_t sample) {
  if (track.constant_sample_size != 0) return track.constant_sample_size;
  return sample < track.sample_sizes.size() ? track.sample_sizes[sample] : 0;
}

uint64_t ClaimedBytes(const Track &track) {
  if (track.constant_sample_size != 0) return static_cast<uint64_t>(track.constant_sample_size) * track.sample_count;
  uint64_t sum = 0;
  for (uint32_t s : track.sample_sizes) sum += s;
  return sum;
}

}  // namespace

bool ExpandSamples(const Track &track, uint64_t file_size, std::vector<SampleRef> &samples) {
  if (track.constant_sample_size == 0 && track.sample_sizes.size() != track.sample_count) return false;
  // Tested before the list is allocated, so a false sample count cannot demand memory out of
  // proportion to the file.
  if (ClaimedBytes(track) > file_size) return false;
  samples.assign(track.sample_count, SampleRef{0, 0});
  ForEachChunk(track, [&](uint64_t offset, uint64_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t size = SampleSize(track, first + i);
      // Subtracting avoids overflow in offset + size. In a file of 1000 bytes, a sample of 20 at
      // 990 does not fit and stays {0, 0}.
      if (offset <= file_size && size <= file_size - offset) samples[first + i] = {offset, size};
      offset += size;
    }
  });
  return true;
}

bool ExpandSoundChunks(const Track &track, uint32_t bytes_per_frame, uint64_t file_size,
                       std::vector<SoundChunk> &chunks) {
  // Old descriptions count one sample per sample frame with a nominal size of 1.
  const bool frames_are_samples = track.constant_sample_size <= 1;
  if (!frames_are_samples && ClaimedBytes(track) > file_size) return false;
  if (frames_are_samples && track.sample_count > file_size) return false;
  uint64_t frame = 0;
  chunks.clear();
  ForEachChunk(track, [&](uint64_t offset, uint64_t first, uint32_t count) {
    uint64_t bytes = 0;
    // Here the sample count is the frame count and the size table is not consulted.
    if (frames_are_samples) {
      bytes = static_cast<uint64_t>(count) * bytes_per_frame;
    } else {
      for (uint32_t i = 0; i < count; ++i) bytes += SampleSize(track, first + i);
    }
    const uint64_t frames = bytes / bytes_per_frame;
    // A skipped chunk does not advance the frame number, so later sound moves up instead of
    // leaving a gap.
    if (frames == 0 || offset > file_size || frames * bytes_per_frame > file_size - offset) return;
    chunks.push_back({offset, frame, static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX))});
    frame += frames;
  });
  return true;
}

SampleClock::SampleClock(const Track &track) : sample_count_(track.sample_count) {
  uint64_t time = 0, sample = 0;
  for (const TimeToSample &t : track.times) {
    // Entries (10, 100) and (5, 200) give runs starting at time 0, sample 0 and at time 1000,
    // sample 10. Start times never decrease, as the search in SampleAt requires.
    if (t.count == 0) continue;
    runs_.push_back({time, sample, t.delta});
    time += static_cast<uint64_t>(t.count) * t.delta;
    sample += t.count;
  }
}

uint32_t SampleClock::SampleAt(uint64_t media_time) const {
  if (sample_count_ == 0) return 0;
  uint64_t sample = 0;
  if (!runs_.empty()) {
    auto run = std::upper_bound(runs_.begin(), runs_.end(), media_time,
                                [](uint64_t t, const Run &r) { return t < r.start_time; });
    if (run != runs_.begin()) --run;
    // With those runs, time 1450 gives 10 + 450 / 200 = 12. A zero delta would divide by zero, so
    // it yields the run's first sample.
    sample = run->first_sample + (run->delta ? (media_time - std::min(media_time, run->start_time)) / run->delta : 0);
  }
  // Times past the end show the last sample. The early return for an empty track keeps the
  // subtraction from wrapping.
  return static_cast<uint32_t>(std::min(sample, sample_count_ - 1));
}

}  // namespace orv::qt
