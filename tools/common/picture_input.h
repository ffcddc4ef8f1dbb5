// Any picture source the kit reads, through the graphics input reader: opened with the
// input options over the reader's own switches, frames in 8-bit indices with palettes
// or in true colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/input_options.h"
#include "orvutil.h"

namespace frontend {

enum class Colour {
  kSwitchesOrIndexed,  // the switches' colour mode, 8-bit when they give none
  kIndexed,            // 8-bit: the input's own palette when it has one, else computed ones
  kTrueColour,
};

struct ReadChoices {
  Colour colour = Colour::kIndexed;
  // Frames delivered at this rate (0: the input's own).
  uint32_t output_rate_numerator = 0, output_rate_denominator = 0;
  // The input's frames taken at this frame time, a palette-video frame-rate word
  // (0: the input's own).
  int32_t input_frame_rate = 0;
};

class PictureInput {
 public:
  // Null with `error` set (one line naming the file) when the input cannot be read or
  // holds no pictures.
  static std::unique_ptr<PictureInput> Open(const std::string &name, const InputSettings &settings,
                                            const ReadChoices &choices, std::string &error);
  PictureInput(GFile *file, uint32_t brightness, float gamma) : file_(file), brightness_(brightness), gamma_(gamma) {}
  ~PictureInput();
  PictureInput(const PictureInput &) = delete;
  PictureInput &operator=(const PictureInput &) = delete;

  const GFile &file() const { return *file_; }
  uint32_t frame_count() const { return file_->output_frames; }
  uint32_t width() const { return static_cast<uint32_t>(file_->canvas_width); }
  uint32_t height() const { return file_->canvas_height; }
  bool true_colour() const { return file_->true_colour != 0; }
  // Pixels per row of the frames.
  uint32_t pitch() const { return true_colour() ? file_->output_pitch / 4 : file_->output_pitch; }

  // Reads the next frame into pixels(); false with `error` set when it cannot.
  bool Next(std::string &error);
  const uint8_t *pixels() const { return file_->output_buffer; }
  const uint8_t *palette() const { return file_->palette; }  // 256 x red, green, blue

  // The frame read last without row padding: 8-bit indices, or true-colour pixels
  // (blue in bits 0-7) with an opaque alpha byte.
  void PackIndices(std::vector<uint8_t> &out) const;
  void PackPixels(std::vector<uint32_t> &out) const;

 private:
  GFile *file_;
  uint32_t brightness_;  // from the switches, for every frame
  float gamma_;
};

}  // namespace frontend
