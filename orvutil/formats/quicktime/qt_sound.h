// A QuickTime movie's sound track as PCM in the kit's form: 8-bit sources as unsigned
// bytes, everything else as 16-bit signed little-endian, channels interleaved.
// Sources: "twos" and "NONE" (signed, big-endian), "sowt" (signed, little-endian),
// "raw " (8-bit unsigned), "in24", "in32", "fl32" (big-endian unless the description
// says little) and "lpcm" (as its flags say). Wider samples keep their top 16 bits;
// floats are scaled and clipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil/formats/avi/input_file.h"
#include "orvutil/formats/quicktime/movie.h"
#include "orvutil/formats/quicktime/sample_table.h"

namespace orv::qt {

struct PcmEncoding {
  uint32_t bits = 0;  // 8, 16, 24, 32
  bool big_endian = true;
  bool is_signed = true;
  bool is_float = false;
};

class QtSound {
 public:
  // The nth (0-based) enabled sound track. Null with a line in error otherwise.
  static std::unique_ptr<QtSound> Open(const char *name, uint32_t nth, std::string &error);

  uint32_t rate() const { return rate_; }
  uint32_t channels() const { return channels_; }
  uint32_t output_bits() const { return encoding_.bits == 8 ? 8 : 16; }
  uint32_t output_frame_bytes() const { return channels_ * output_bits() / 8; }
  uint64_t total_frames() const { return total_frames_; }
  const Movie &movie() const { return movie_; }
  // Samples of the movie's first enabled video track, 0 without one.
  uint32_t video_frame_count() const;

  // Converts up to count sample frames from a frame position; the frames made.
  size_t Read(uint64_t frame, uint8_t *out, size_t count);

  QtSound(std::unique_ptr<formats::InputFile> file, Movie movie);

 private:
  bool Setup(const Track &track, std::string &error);
  void Convert(const uint8_t *in, uint8_t *out, size_t samples) const;

  std::unique_ptr<formats::InputFile> file_;
  Movie movie_;
  PcmEncoding encoding_;
  uint32_t rate_ = 0, channels_ = 0, frame_bytes_ = 0;
  std::vector<SoundChunk> chunks_;
  uint64_t total_frames_ = 0;
  std::vector<uint8_t> raw_;
};

}  // namespace orv::qt
