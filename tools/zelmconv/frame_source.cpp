/*
 * Lets the converter pull frames one after another without knowing the input's format.
 * OpenFrameSource picks an adapter by the first four bytes, and the adapter owns the reader behind
 * it. Next and NextLuma both advance that same reader, so a caller uses one or the other for a
 * given frame: main calls Next on the picture input and NextLuma on the alpha input.
 */
#include "zelmconv/frame_source.h"

#include <cstdio>
#include <cstring>

#include "common/picture_input.h"
#include "zelmconv/y4m_reader.h"

namespace zelmconv {
namespace {

class Y4mSource : public FrameSource {
 public:
  explicit Y4mSource(std::unique_ptr<Y4mReader> r) : r_(std::move(r)) {}
  uint32_t width() const override { return r_->width(); }
  uint32_t height() const override { return r_->height(); }
  uint32_t frame_count() const override { return r_->frame_count(); }
  uint32_t rate_num() const override { return r_->rate_num(); }
  uint32_t rate_den() const override { return r_->rate_den(); }
  bool Next(std::vector<uint32_t> &pixels, std::string &error) override {
    if (!r_->Next(error)) return false;
    r_->ToPixels(pixels);
    return true;
  }
  bool NextLuma(std::vector<uint8_t> &luma, std::string &error) override {
    if (!r_->Next(error)) return false;
    // The stored luma is copied without range scaling and the colour conversion is skipped, so a
    // byte of 16 stays 16.
    luma = r_->luma();
    return true;
  }

 private:
  std::unique_ptr<Y4mReader> r_;
};

// Every other input the kit reads (stills, sequences, lists, raw frame files, movies)
// comes through the graphics input reader in true colour.
class PictureSource : public FrameSource {
 public:
  explicit PictureSource(std::unique_ptr<frontend::PictureInput> input) : input_(std::move(input)) {}
  uint32_t width() const override { return input_->width(); }
  uint32_t height() const override { return input_->height(); }
  uint32_t frame_count() const override { return input_->frame_count(); }
  uint32_t rate_num() const override { return static_cast<uint32_t>(input_->file().output_rate_numerator); }
  uint32_t rate_den() const override { return static_cast<uint32_t>(input_->file().output_rate_denominator); }
  bool Next(std::vector<uint32_t> &pixels, std::string &error) override {
    if (!input_->Next(error)) return false;
    input_->PackPixels(pixels);
    return true;
  }
  bool NextLuma(std::vector<uint8_t> &luma, std::string &error) override {
    // Goes through Next, so the frame position moves on here too; pixels_ is a member so that its
    // buffer is reused from frame to frame.
    if (!Next(pixels_, error)) return false;
    // The weights 77, 150 and 29 add up to 256, and adding 128 before the shift rounds to nearest.
    // White gives (256 * 255 + 128) >> 8 = 255, so the result fits a byte; pure red gives 77.
    luma.resize(pixels_.size());
    // Full-range BT.601 luminance.
    for (size_t i = 0; i < pixels_.size(); ++i)
      luma[i] = static_cast<uint8_t>((77 * ((pixels_[i] >> 16) & 0xFF) + 150 * ((pixels_[i] >> 8) & 0xFF) +
                                      29 * (pixels_[i] & 0xFF) + 128) >> 8);
    return true;
  }

 private:
  std::unique_ptr<frontend::PictureInput> input_;
  std::vector<uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenFrameSource(const std::string &name, std::string &error) {
  // Names that are no file of their own (numbered sequences such as "f??.png*1-40",
  // "file|offset", a name without its extension) are the graphics reader's to resolve.
  char magic[4] = {};
  // A name that can't be opened is no error yet: magic stays zero and the picture reader below
  // gets the name.
  if (std::FILE *f = std::fopen(name.c_str(), "rb")) {
    if (std::fread(magic, 1, sizeof magic, f) != sizeof magic) std::memset(magic, 0, sizeof magic);
    std::fclose(f);
  }
  // Four bytes only choose the reader. Y4mReader::Open checks the full signature, and its failure
  // is final: the picture reader isn't tried afterwards.
  if (std::memcmp(magic, "YUV4", 4) == 0) {
    auto r = Y4mReader::Open(name, error);
    return r ? std::make_unique<Y4mSource>(std::move(r)) : nullptr;
  }
  frontend::ReadChoices choices;
  choices.colour = frontend::Colour::kTrueColour;
  auto input = frontend::PictureInput::Open(name, {}, choices, error);
  if (!input) return nullptr;
  return std::make_unique<PictureSource>(std::move(input));
}

}  // namespace zelmconv
