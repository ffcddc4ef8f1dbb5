#include "zelmconv/frame_source.h"

#include <cstdio>
#include <cstring>

#include "orvutil.h"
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
  explicit PictureSource(GFile *file) : file_(file) {}
  ~PictureSource() override { GFileClose(file_); }
  PictureSource(const PictureSource &) = delete;
  PictureSource &operator=(const PictureSource &) = delete;
  uint32_t width() const override { return static_cast<uint32_t>(file_->canvas_width); }
  uint32_t height() const override { return file_->canvas_height; }
  uint32_t frame_count() const override { return file_->output_frames; }
  uint32_t rate_num() const override { return static_cast<uint32_t>(file_->output_rate_numerator); }
  uint32_t rate_den() const override { return static_cast<uint32_t>(file_->output_rate_denominator); }
  bool Next(std::vector<uint32_t> &pixels, std::string &error) override {
    LastError().clear();
    if (GFileGet(file_, 0, 0, kFullBrightness, 1.0f, 0) != 1) {
      error = LastError().empty() ? std::string(file_->name) + ": the frame cannot be read" : LastError();
      return false;
    }
    const uint32_t w = width(), h = height();
    pixels.resize(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y) {
      const auto *row = reinterpret_cast<const uint32_t *>(file_->output_buffer + size_t{y} * file_->output_pitch);
      for (uint32_t x = 0; x < w; ++x) pixels[size_t{y} * w + x] = 0xFF000000u | row[x];
    }
    return true;
  }
  bool NextLuma(std::vector<uint8_t> &luma, std::string &error) override {
    std::vector<uint32_t> pixels;
    if (!Next(pixels, error)) return false;
    luma.resize(pixels.size());
    // Full-range BT.601 luminance.
    for (size_t i = 0; i < pixels.size(); ++i)
      luma[i] = static_cast<uint8_t>((77 * ((pixels[i] >> 16) & 0xFF) + 150 * ((pixels[i] >> 8) & 0xFF) +
                                      29 * (pixels[i] & 0xFF) + 128) >> 8);
    return true;
  }

  // The last error the reader reported through its message callback, and that callback.
  static std::string &LastError() {
    static std::string last;
    return last;
  }
  static uint8_t KeepMessages(const char *text, int32_t kind) {
    if (kind == kMessageError && text) LastError() = text;
    return 0;
  }

 private:
  static constexpr int32_t kMessageError = 2;
  static constexpr uint32_t kFullBrightness = 100;
  GFile *file_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenFrameSource(const std::string &name, std::string &error) {
  char magic[4] = {};
  if (std::FILE *f = std::fopen(name.c_str(), "rb")) {
    if (std::fread(magic, 1, sizeof magic, f) != sizeof magic) std::memset(magic, 0, sizeof magic);
    std::fclose(f);
  } else {
    error = name + ": cannot be read";
    return nullptr;
  }
  if (std::memcmp(magic, "YUV4", 4) == 0) {
    auto r = Y4mReader::Open(name, error);
    return r ? std::make_unique<Y4mSource>(std::move(r)) : nullptr;
  }
  // Every entry on white (no system colours kept apart), in the reader's own rate.
  constexpr uint32_t kEveryEntry = 2;
  PictureSource::LastError().clear();
  GFile *file = GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, kEveryEntry, 0, nullptr,
                          "Reading", &PictureSource::KeepMessages);
  if (!file) {
    error = PictureSource::LastError().empty() ? name + ": cannot be read" : name + ": " + PictureSource::LastError();
    return nullptr;
  }
  if (file->type == GFILE_TYPE_SOUND_ONLY) {
    GFileClose(file);
    error = name + ": holds no pictures";
    return nullptr;
  }
  return std::make_unique<PictureSource>(file);
}

}  // namespace zelmconv
