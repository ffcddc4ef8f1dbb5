// vexconv's input: any picture source the kit reads, through the graphics input reader,
// as 8-bit frames with their palettes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "vexconv/command_line.h"

namespace vexconv {

class PictureInput {
 public:
  // Null with `error` set (one line naming the file) when the input cannot be read.
  static std::unique_ptr<PictureInput> Open(const Settings &settings, std::string &error);
  ~PictureInput();

  uint32_t frame_count() const { return file_->output_frames; }
  uint32_t width() const { return static_cast<uint32_t>(file_->canvas_width); }
  uint32_t height() const { return file_->canvas_height; }
  // The frame time as a palette-video frame-rate word; 0 (no timing) for a raw frame
  // file whose header gives no rate.
  int32_t frame_rate() const { return untimed_ ? 0 : file_->frame_time; }

  // Reads the next frame; false with `error` set when it cannot be read.
  bool Next(std::string &error);
  const std::vector<uint8_t> &pixels() const { return pixels_; }
  const uint8_t *palette() const { return file_->palette; }

  explicit PictureInput(GFile *file) : file_(file) {}

 private:
  GFile *file_;
  bool untimed_ = false;
  std::vector<uint8_t> pixels_;
};

// The last error the reader reported (its message callback keeps it).
std::string LastReaderError();

}  // namespace vexconv
