// Shared helpers of the mixer's tests: input movies from the test-side writer, movies
// taken apart into their packets, tones fed through the sample callback, and the new
// audio read back through the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "zelmmake.h"

namespace zelm::testing {

// Ids of the two tracks every input movie has; their packets are arbitrary words.
inline constexpr uint32_t kFirstId = 5, kSecondId = 7;
inline constexpr uint32_t kInputFrames = 12;

// A 40x24 movie at 12 frames per second of mixed video and two tracks.
std::vector<uint8_t> InputMovie(Revision revision = Revision::kH, uint32_t video_flags = 0);

std::vector<uint8_t> ReadBytes(const std::string &path);
bool Exists(const std::string &path);

// A movie taken apart: the fixed part, and per frame its audio packets (size field
// included) and video packet.
struct Parsed {
  bool ok = false;
  FileHeader header;
  TrackTable tracks;
  std::vector<uint32_t> index;
  std::vector<std::vector<std::vector<uint8_t>>> audio;  // [frame][track]
  std::vector<std::vector<uint8_t>> video;               // [frame]
  uint32_t largest_record = 0;
};
Parsed Parse(const std::vector<uint8_t> &file);

// A mono 16-bit sine tone handed out through the sample callback.
struct Tone {
  Tone(uint32_t rate, uint32_t seconds_tenths);
  ZelmTrackDesc Descriptor(uint32_t id);
  static uint32_t Samples(void *owner, void *user, void *buffer, uint32_t bytes);

  uint32_t rate;
  std::vector<int16_t> pcm;
  size_t given = 0;  // bytes
  std::vector<void *> owners_seen;
};

// The whole decoded sound of track `track` of a movie file (16-bit samples).
std::vector<int16_t> DecodeTrack(const std::string &path, uint32_t track);

// Signal to noise ratio of `got` against `want` over want's length, in dB.
double SnrDb(const std::vector<int16_t> &want, const std::vector<int16_t> &got, size_t skip = 0);

// Mean absolute sample over [from, to).
double MeanLevel(const std::vector<int16_t> &pcm, size_t from, size_t to);

}  // namespace zelm::testing
