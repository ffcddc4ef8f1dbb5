// orvconv's picture input: any source the kit reads, through the graphics reader, in
// true colour or as 8-bit indices with palettes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvconv/options.h"
#include "orvutil.h"

namespace orvconv {

class PictureInput {
 public:
  // Null with `error` set (one line naming the file) when the input cannot be read.
  static std::unique_ptr<PictureInput> Open(const Settings &settings, bool indexed, std::string &error);
  PictureInput(GFile *file, uint32_t brightness, float gamma) : file_(file), brightness_(brightness), gamma_(gamma) {}
  ~PictureInput();
  PictureInput(const PictureInput &) = delete;
  PictureInput &operator=(const PictureInput &) = delete;

  const GFile &file() const { return *file_; }
  uint32_t frame_count() const { return file_->output_frames; }
  uint32_t width() const { return static_cast<uint32_t>(file_->canvas_width); }
  uint32_t height() const { return file_->canvas_height; }
  // Pixels per row of the frames.
  uint32_t pitch() const { return file_->true_colour ? file_->output_pitch / 4 : file_->output_pitch; }

  // Reads the next frame into pixels(); false with `error` set when it cannot.
  bool Next(std::string &error);
  const uint8_t *pixels() const { return file_->output_buffer; }
  const uint8_t *palette() const { return file_->palette; }  // 256 x red, green, blue

 private:
  GFile *file_;
  uint32_t brightness_;  // from the switches, for every frame
  float gamma_;
};

// The last error a reader or writer reported through the message callback, and the
// callback that keeps it (a declined overwrite is kept as such).
std::string &LastError();
bool OverwriteDeclined();
uint8_t KeepMessages(const char *text, int32_t kind);

}  // namespace orvconv
