// Audio chunks for test movies: differential PCM packets (lossless, with byte trees
// built from the deltas) and transform-audio chunks, plus movies that carry a known
// signal on a track.
#pragma once

#include <cstdint>
#include <vector>

#include "movie_writer.h"

namespace vexor::testing {

enum class Coding { kRaw, kDpcm, kTransform };

struct TrackFormat {
  uint32_t rate = 22050;
  bool stereo = false;
  bool wide = false;  // 16-bit samples
  Coding coding = Coding::kRaw;
  uint32_t frame_bytes() const { return (stereo ? 2u : 1u) * (wide ? 2u : 1u); }
  uint32_t bytes_per_second() const { return rate * frame_bytes(); }
  uint32_t TrackInfo() const;
};

// A packet for pcm (whole sample frames); the body of a compressed chunk after its
// decoded-byte count.
std::vector<uint8_t> DpcmPacket(const std::vector<uint8_t> &pcm, bool stereo, bool wide);
// A chunk body (without the length word): the decoded-byte count, then the packet.
std::vector<uint8_t> DpcmChunk(const std::vector<uint8_t> &pcm, bool stereo, bool wide);

// A test signal: tones in both channels, never the silent value at its start.
std::vector<uint8_t> TestSignal(const TrackFormat &f, uint32_t bytes, uint32_t seed = 1);

struct SoundMovie {
  Movie movie;
  // What the decoder must write to the ring, frame by frame (for transform audio: what
  // a fresh decoder of the chunks gives).
  std::vector<uint8_t> decoded;
  uint32_t bytes_per_frame = 0;
};

// A 16x16 movie of `frames` frames at frame_rate (the file's word) whose track
// `track` carries the signal in one chunk per frame.
SoundMovie MakeSoundMovie(const TrackFormat &f, uint32_t frames, int32_t frame_rate, int track = 0);

}  // namespace vexor::testing
