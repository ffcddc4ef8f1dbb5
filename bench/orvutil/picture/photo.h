// Photographs for the picture benchmarks, and a one-picture analysis source for palette
// building.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvutil/palette/analysis_source.h"
#include "orvutil/picture/frame.h"

namespace orv::bench {

struct Photo {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 32-bit, fourth byte 0
  picture::FrameView View() const {
    return picture::FrameView{reinterpret_cast<const uint8_t *>(pixels.data()), static_cast<ptrdiff_t>(width) * 4,
                              width, height, 32, nullptr};
  }
};

// Decodes a JPEG file; an empty photo when it cannot.
Photo LoadJpeg(const std::string &path);
// A mate-backgrounds photograph from the media cache (scripts/fetch-media), or "" and
// an empty photo when it is not there.
Photo LoadBackground(const char *name);

// Reads and writes binary PPM (P6) files.
Photo LoadPpm(const std::string &path);
bool SavePpm(const std::string &path, const Photo &photo);
bool SavePpm8(const std::string &path, const std::vector<uint8_t> &indices, const uint8_t *palette, uint32_t width,
              uint32_t height);

// Mean squared error per component between two pictures of the same size.
double MeanSquaredError(const Photo &a, const Photo &b);

// Serves one photo as a one-frame input, all 256 entries computed.
class PhotoSource : public palette::AnalysisSource {
 public:
  explicit PhotoSource(const Photo &photo) : photo_(photo) {}
  palette::AnalysisSettings Settings() const override { return {0, 256, 1, 1, 2}; }
  bool FramesAreIndexed() const override { return false; }
  const char *Title() const override { return "Analyzing colors in"; }
  long NextFrameNumber() const override { return 1; }
  long FrameTotal() const override { return 1; }
  bool HasMessageCallback() const override { return false; }
  bool Report(const char *, uint32_t) override { return false; }
  bool Fetch(const picture::PictureSettings &) override { return true; }
  palette::AnalysedFrame Current() const override {
    return {photo_.View(), picture::Rect{0, 0, photo_.width, photo_.height}, 0, false};
  }
  const uint8_t *SourcePalette() const override { return nullptr; }
  bool AtEnd() const override { return true; }
  bool FramePending() const override { return false; }
  void SetFramePending(bool) override {}

 private:
  const Photo &photo_;
};

}  // namespace orv::bench
