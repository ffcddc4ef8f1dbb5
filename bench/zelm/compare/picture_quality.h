// Frames as the comparison sees them, and how far a decoded frame is from its source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace compare {

// One 4:2:0 frame with full-range (JPEG) BT.601 planes: what every coder is given.
struct YuvFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;  // chroma: (width + 1) / 2 x (height + 1) / 2
};

// 32-bit pixels (blue in bits 0-7) to the planes; chroma is the 2x2 mean.
YuvFrame ToYuv(std::span<const uint32_t> pixels, uint32_t width, uint32_t height);
// The planes back to 32-bit pixels.
std::vector<uint32_t> ToRgb(const YuvFrame &f);
// BT.601 luma of 32-bit pixels, rounded to 8 bits.
std::vector<uint8_t> Luma(std::span<const uint32_t> pixels);

// YUV4MPEG2 streams (4:2:0 only, as every peer coder writes them).
void WriteY4mHeader(std::FILE *out, uint32_t width, uint32_t height, uint32_t rate);
void WriteY4mFrame(std::FILE *out, const YuvFrame &f);
class Y4mReader {
 public:
  explicit Y4mReader(std::FILE *in);
  bool ok() const { return width_ != 0; }
  bool Next(YuvFrame &f);  // false at the end or on a damaged frame

 private:
  std::FILE *in_;
  uint32_t width_ = 0, height_ = 0;
};

// Sums over a sequence: squared luma and RGB errors and the mean SSIM of each frame.
class QualitySum {
 public:
  // luma: the decoded frame's luma; rgb: its pixels (blue in bits 0-7).
  void Add(std::span<const uint32_t> source, std::span<const uint8_t> luma, std::span<const uint32_t> rgb,
           uint32_t width, uint32_t height);
  double PsnrY() const;
  double PsnrRgb() const;
  double Ssim() const { return frames_ ? ssim_ / frames_ : 0; }

 private:
  double luma_squared_ = 0, rgb_squared_ = 0, ssim_ = 0;
  uint64_t luma_samples_ = 0, rgb_samples_ = 0;
  uint32_t frames_ = 0;
};

// Mean SSIM of two luma planes: 11x11 Gaussian window (sigma 1.5), K1 0.01, K2 0.03,
// over every window that fits in the picture.
double Ssim(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width, uint32_t height);

}  // namespace compare
