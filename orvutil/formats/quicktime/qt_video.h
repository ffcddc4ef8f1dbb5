// A QuickTime movie's first enabled video track as frames: raw pictures of 8 bits
// (palette indices, with the description's colour table or the standard 256-colour
// table), 16, 24 and 32 bits, and JPEG pictures ("jpeg", Motion-JPEG A "mjpa",
// "dmb1"). Frames are drawn top-down at depth 8 (indices) or 32 (blue, green, red, 0).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil/formats/avi/input_file.h"
#include "orvutil/formats/avi/jpeg_codec.h"
#include "orvutil/formats/quicktime/movie.h"
#include "orvutil/formats/quicktime/sample_table.h"

namespace orv::qt {

class QtVideo {
 public:
  // Null with a line in error when the file is not a readable movie, has no enabled
  // video track, or its video format is not decoded here.
  static std::unique_ptr<QtVideo> Open(const char *name, std::string &error);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t depth() const { return depth_; }
  uint32_t frame_count() const { return static_cast<uint32_t>(samples_.size()); }
  const Movie &movie() const { return movie_; }
  bool has_sound() const;
  // Blue, green, red, 0 per entry; used at depth 8.
  const std::array<uint32_t, 256> &palette() const { return palette_; }

  // The movie time of a frame (frame x duration / frame count).
  uint64_t FrameTime(uint32_t frame) const;
  // Draws the sample shown at the frame's time into rows of pitch bytes. False when
  // the sample is missing or does not decode; the rows may then be partly drawn.
  bool Render(uint32_t frame, uint8_t *rows, uint32_t pitch);
  // Bytes of the movie's data spent on one frame's span: the sample drawn plus the
  // sound tracks' share.
  uint32_t FrameDataSize(uint32_t frame) const;

  QtVideo(std::unique_ptr<formats::InputFile> file, Movie movie);

 private:
  bool Setup(std::string &error);
  void ReadColourTable();
  bool DrawRaw(const uint8_t *data, uint32_t size, uint8_t *rows, uint32_t pitch) const;

  std::unique_ptr<formats::InputFile> file_;
  Movie movie_;
  const Track *track_ = nullptr;
  std::vector<SampleRef> samples_;
  SampleClock clock_{Track{}};
  uint32_t width_ = 0, height_ = 0, depth_ = 32, raw_bits_ = 0;
  bool jpeg_ = false;
  std::array<uint32_t, 256> palette_{};
  uint64_t sound_bytes_ = 0;
  std::vector<uint8_t> sample_;
  formats::JpegDecoder decoder_;
};

}  // namespace orv::qt
