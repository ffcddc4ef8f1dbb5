// The movie header of a QuickTime file read into plain records: the movie's time
// scale and duration, and per track its kind, whether it is enabled, its media time
// scale and duration, its first sample description and its sample tables.
//
// Atoms are checked against their parents: a size of 0 runs to the end of the
// parent, 1 takes a 64-bit size, and one that is too small or passes its parent
// makes the movie unreadable. Edit lists are ignored: media time runs as movie time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orvutil/formats/avi/input_file.h"

namespace orv::qt {

struct TimeToSample {
  uint32_t count, delta;
};
struct SampleToChunk {
  uint32_t first_chunk, samples_per_chunk;
};

struct Track {
  uint32_t media_type = 0;  // "vide", "soun", ...
  bool enabled = false;
  uint32_t time_scale = 0;
  uint64_t duration = 0;
  uint32_t format = 0;                // the first sample description's format
  std::vector<uint8_t> description;   // that description, from its size field on
  std::vector<TimeToSample> times;
  std::vector<SampleToChunk> chunks_map;
  uint32_t constant_sample_size = 0;
  uint32_t sample_count = 0;
  std::vector<uint32_t> sample_sizes;  // empty when the size is constant
  std::vector<uint64_t> chunk_offsets;
};

struct Movie {
  uint32_t time_scale = 0;
  uint64_t duration = 0;
  std::vector<Track> tracks;
};

// Reads the movie header of an open file. False for files that are not QuickTime
// movies or whose header is malformed.
bool ReadMovie(formats::InputFile &file, Movie &movie);

// The nth (0-based) enabled track of a media type, or null.
const Track *FindTrack(const Movie &movie, uint32_t media_type, uint32_t nth);

}  // namespace orv::qt
