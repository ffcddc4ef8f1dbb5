// Test-side compressed-video files: a header, a track table, an index and frame
// records built from plane packets (PlaneWriter) and audio packets, written whole or
// appended frame by frame with flushes, as the encoder does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zelm/format/container.h"

namespace zelm::testing {

struct TrackSpec {
  uint32_t format = 0;            // rate | kTrackStereo | kTrack16Bit | kTrackTransform
  uint32_t id = 0;
  uint32_t largest_decoded = 0;   // 0: worked out from the packets
};

struct FrameSpec {
  bool key = true;
  // One audio packet per track: the decoded size and the coded frames (empty: none).
  std::vector<uint32_t> audio_decoded;
  std::vector<std::vector<uint8_t>> audio;
  std::vector<uint8_t> alpha, y, cr, cb;  // plane packets, whole words
};

struct MovieSpec {
  Revision revision = Revision::kI;
  uint32_t width = 16, height = 16;
  uint32_t rate_num = 30, rate_den = 1;
  uint32_t video_flags = 0;
  uint32_t capacity = 0;  // 0: the number of frames
  std::vector<TrackSpec> tracks;
};

// The bytes of one frame record.
std::vector<uint8_t> FrameRecord(const MovieSpec &spec, const FrameSpec &frame);

// A whole file.
std::vector<uint8_t> BuildMovie(MovieSpec spec, const std::vector<FrameSpec> &frames);

// A file written as the encoder writes one: header and empty index first, frames
// appended, header and index rewritten by Flush().
class MovieFile {
 public:
  MovieFile(const std::string &path, MovieSpec spec);
  ~MovieFile();
  void Append(const FrameSpec &frame);
  void Flush();

 private:
  MovieSpec spec_;
  std::FILE *file_ = nullptr;
  std::vector<uint32_t> index_;
  uint32_t frames_ = 0;
  uint32_t largest_ = 0;
  uint64_t end_ = 0;
  std::vector<uint32_t> largest_decoded_;
};

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace zelm::testing
