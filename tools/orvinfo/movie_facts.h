// The facts orvinfo prints about a movie, gathered from the file's own tables without
// decoding any picture or sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvinfo {

// Sizes of one stream (the whole movie or one sound track) over its frames.
struct DataRates {
  uint64_t total = 0;                  // bytes
  uint64_t largest = 0;                // bytes of the largest frame record or packet
  std::optional<uint64_t> average;     // bytes per second; none for untimed movies
  uint64_t highest = 0;                // bytes in the busiest run of one second of frames
  uint32_t highest_start = 1;          // 1-based frame where that run starts
};

// per_frame: bytes of each frame; frames_per_second: frames in one second (at least 1);
// seconds: the movie's duration, 0 when untimed.
DataRates MeasureRates(const std::vector<uint64_t> &per_frame, uint32_t frames_per_second, double seconds);

struct TrackFacts {
  uint32_t number = 0;         // palette video: 0..6; compressed video: table order
  std::optional<uint32_t> id;  // compressed video: the caller's track id
  std::string coding;          // "raw", "dpcm", "transform" or "unknown"
  uint32_t sample_rate = 0;    // Hz
  uint32_t bits = 0;
  uint32_t channels = 0;
  std::optional<uint32_t> largest_decoded;  // compressed video: the table's largest decoded packet
  uint32_t format_word = 0;    // TrackInfo word or track format word as stored
  DataRates data;
};

enum class MovieKind { kPaletteVideo, kCompressedVideo };

struct MovieFacts {
  MovieKind kind = MovieKind::kPaletteVideo;
  std::string magic;            // "VXR2", "VXR4", "ZLMf".."ZLMi"
  uint64_t file_size = 0;
  uint32_t width = 0, height = 0;                  // as coded
  uint32_t display_width = 0, display_height = 0;  // as shown
  uint32_t frames = 0;
  // Palette video: the frame-rate word and frame time (10-us units, 0 untimed).
  int32_t frame_rate_word = 0;
  uint32_t frame_time = 0;
  // Compressed video: the rate as a fraction, and the index capacity.
  uint32_t rate_num = 0, rate_den = 0;
  uint32_t index_capacity = 0;
  uint32_t video_flags = 0;     // compressed video
  uint32_t scaling_mode = 0;    // compressed video, 0..7
  uint32_t key_frames = 0;      // compressed video
  double frames_per_second = 0; // 0 when untimed
  double seconds = 0;           // 0 when untimed
  // Palette video flags, compressed video flags.
  bool ring = false, interlaced = false, doubled = false;
  bool grey = false, alpha = false;
  DataRates data;
  std::vector<TrackFacts> tracks;
};

// Reads the facts of a movie of either kind; false with `error` (one line, without
// the file name) for unreadable, unknown or damaged files.
bool ReadMovieFacts(const std::string &path, MovieFacts &facts, std::string &error);
class FileBytes;
bool ReadMovieFacts(FileBytes &file, MovieFacts &facts, std::string &error);

// The two kinds; the file is open and its first four bytes are known.
bool ReadPaletteVideoFacts(FileBytes &file, MovieFacts &facts, std::string &error);
bool ReadCompressedVideoFacts(FileBytes &file, MovieFacts &facts, std::string &error);

}  // namespace orvinfo
