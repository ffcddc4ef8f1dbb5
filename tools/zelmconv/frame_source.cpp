#include "zelmconv/frame_source.h"

#include <cstdio>
#include <cstring>

#include "vexconv/rawb_reader.h"
#include "zelmconv/y4m_reader.h"

namespace zelmconv {
namespace {

// Rates of raw frame files when the file names none.
constexpr uint32_t kDefaultRate = 15;
// A raw file's rate word: milliseconds per frame when positive, else the negated frame
// time in 10-microsecond units.
constexpr uint32_t kMillisPerSecond = 1000;
constexpr uint32_t kTicksPerSecond = 100000;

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

class RawbSource : public FrameSource {
 public:
  explicit RawbSource(std::unique_ptr<vexconv::RawbReader> r) : r_(std::move(r)) {
    const int32_t word = r_->frame_rate();
    if (word > 0) num_ = kMillisPerSecond, den_ = static_cast<uint32_t>(word);
    if (word < 0) num_ = kTicksPerSecond, den_ = static_cast<uint32_t>(-static_cast<int64_t>(word));
  }
  uint32_t width() const override { return r_->width(); }
  uint32_t height() const override { return r_->height(); }
  uint32_t frame_count() const override { return r_->frame_count(); }
  uint32_t rate_num() const override { return num_; }
  uint32_t rate_den() const override { return den_; }
  bool Next(std::vector<uint32_t> &pixels, std::string &error) override {
    if (!r_->Next(error)) return false;
    const auto &index = r_->pixels();
    const auto &palette = r_->palette();
    pixels.resize(index.size());
    for (size_t i = 0; i < index.size(); ++i) {
      const uint8_t *rgb = &palette[3 * size_t{index[i]}];
      pixels[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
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

 private:
  std::unique_ptr<vexconv::RawbReader> r_;
  uint32_t num_ = kDefaultRate, den_ = 1;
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
  if (std::memcmp(magic, "RAWB", 4) == 0) {
    auto r = vexconv::RawbReader::Open(name, error);
    if (!r) {
      if (error.rfind(name, 0) != 0) error = name + ": " + error;
      return nullptr;
    }
    return std::make_unique<RawbSource>(std::move(r));
  }
  if (std::memcmp(magic, "YUV4", 4) == 0) {
    auto r = Y4mReader::Open(name, error);
    return r ? std::make_unique<Y4mSource>(std::move(r)) : nullptr;
  }
  error = name + ": neither a YUV4MPEG2 file nor a raw frame file";
  return nullptr;
}

}  // namespace zelmconv
