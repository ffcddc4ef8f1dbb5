// Raw frame files ("RAWB"): a 20-byte header (magic, frame count, width, height,
// frame-rate word) and per frame a sequence of tagged records: tag 0 and a palette of
// 256 x red, green, blue; tag 1 and the frame's pixels (width x height bytes, top
// row first), which ends the frame; any other tag ends the frame with the pixels of
// the frame before. Palette and pixels start black.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vex/encoder/palette_coder.h"

namespace vexconv {

class RawbReader {
 public:
  // Null with `error` set when the file cannot be read or its header is not sound.
  static std::unique_ptr<RawbReader> Open(const std::string &name, std::string &error);

 private:
  struct Key {};  // only Open makes readers

 public:
  explicit RawbReader(Key) {}

  uint32_t frame_count() const { return frame_count_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // The file's rate as a palette-video frame-rate word (0: the file gives none).
  int32_t frame_rate() const { return frame_rate_; }

  // Reads the next frame into pixels() and palette(); false with `error` set when the
  // file ends early. pixels() is empty until the first frame is read.
  bool Next(std::string &error);
  const std::vector<uint8_t> &pixels() const { return pixels_; }
  const vexenc::Palette &palette() const { return palette_; }

 private:
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  bool Read(void *to, size_t bytes);

  std::unique_ptr<std::FILE, Closer> file_;
  std::string name_;
  uint32_t frame_count_ = 0, width_ = 0, height_ = 0;
  int32_t frame_rate_ = 0;
  uint32_t frames_read_ = 0;
  uint64_t left_ = 0;  // bytes of the file not yet read
  std::vector<uint8_t> pixels_;
  vexenc::Palette palette_{};
};

}  // namespace vexconv
