/*
 * Converts packed 32-bit pixels to 4:2:0 planes and back, carries such planes through YUV4MPEG2
 * streams, and scores decoded pictures against their source. A source goes out through ToYuv and
 * the two writers, header first and then one call per frame; a decoded stream returns through
 * Y4mReader and ToRgb. QualitySum::Add then takes each source and decoded pair and keeps running
 * sums, from which the PSNR and SSIM getters can be read at any point. ToYuv and Luma share the
 * same weights and rounding, so an untouched luma plane compares as identical.
 */
#include "picture_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace compare {
namespace {

// Rounds before limiting: 254.6 becomes 255, and -0.6 becomes -1 and then 0. Limiting must come
// before the cast, which would otherwise wrap.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

struct Rgb {
  double r, g, b;
};
// Bits 24-31 are ignored, so alpha or filler never affects a result.
Rgb Channels(uint32_t p) { return {double(p >> 16 & 0xFF), double(p >> 8 & 0xFF), double(p & 0xFF)}; }

// The weights add up to 1, so a grey pixel keeps its value as luma.
double LumaOf(const Rgb &c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

}  // namespace

YuvFrame ToYuv(std::span<const uint32_t> pixels, uint32_t width, uint32_t height) {
  YuvFrame f;
  f.width = width, f.height = height;
  // Rounds up so that an odd last column or row still gets a chroma sample: width 5 gives 3.
  const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  f.y.resize(size_t{width} * height);
  f.cb.resize(size_t{cw} * ch);
  f.cr.resize(f.cb.size());
  for (size_t i = 0; i < f.y.size(); ++i) f.y[i] = Clamp(LumaOf(Channels(pixels[i])));
  for (uint32_t cy = 0; cy < ch; ++cy)
    for (uint32_t cx = 0; cx < cw; ++cx) {
      double cb = 0, cr = 0;
      int n = 0;
      // The limits cut the block off at the picture's edge. There n is 2 or 1 instead of 4, and
      // never 0, because each chroma position covers at least one pixel.
      for (uint32_t y = 2 * cy; y < std::min(2 * cy + 2, height); ++y)
        for (uint32_t x = 2 * cx; x < std::min(2 * cx + 2, width); ++x, ++n) {
          const Rgb c = Channels(pixels[size_t{y} * width + x]);
          // The colour weights of each line cancel out, so grey gives exactly 128. Rounding waits
          // until after the mean, to avoid adding up four rounding errors.
          cb += 128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
          cr += 128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
        }
      f.cb[size_t{cy} * cw + cx] = Clamp(cb / n);
      f.cr[size_t{cy} * cw + cx] = Clamp(cr / n);
    }
  return f;
}

std::vector<uint32_t> ToRgb(const YuvFrame &f) {
  std::vector<uint32_t> out(f.y.size());
  const uint32_t cw = (f.width + 1) / 2;
  for (uint32_t y = 0; y < f.height; ++y)
    for (uint32_t x = 0; x < f.width; ++x) {
      const double l = f.y[size_t{y} * f.width + x];
      // Each chroma sample is repeated over its 2x2 pixels without interpolation; taking off 128
      // centres it on zero. The column count must be rounded up as in ToYuv, or rows would shift
      // at odd widths.
      const double cb = f.cb[size_t{y / 2} * cw + x / 2] - 128.0, cr = f.cr[size_t{y / 2} * cw + x / 2] - 128.0;
      out[size_t{y} * f.width + x] = uint32_t{Clamp(l + 1.402 * cr)} << 16 |
                                     uint32_t{Clamp(l - 0.344136 * cb - 0.714136 * cr)} << 8 |
                                     Clamp(l + 1.772 * cb);
    }
  return out;
}

std::vector<uint8_t> Luma(std::span<const uint32_t> pixels) {
  std::vector<uint8_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = Clamp(LumaOf(Channels(pixels[i])));
  return out;
}

void WriteY4mHeader(std::FILE *out, uint32_t width, uint32_t height, uint32_t rate) {
  std::fprintf(out, "YUV4MPEG2 W%u H%u F%u:1 Ip A1:1 C420jpeg\n", width, height, rate);
}

// The format fixes the plane order as Y, Cb, Cr. No sizes are written per frame, so each frame
// must match the dimensions in the header.
void WriteY4mFrame(std::FILE *out, const YuvFrame &f) {
  std::fputs("FRAME\n", out);
  std::fwrite(f.y.data(), 1, f.y.size(), out);
  std::fwrite(f.cb.data(), 1, f.cb.size(), out);
  std::fwrite(f.cr.data(), 1, f.cr.size(), out);
}

// Any header it can't accept leaves width_ at 0, which is what ok() tests. On success the stream
// stands at the first FRAME line.
Y4mReader::Y4mReader(std::FILE *in) : in_(in) {
  std::array<char, 512> line{};
  if (!std::fgets(line.data(), line.size(), in_) || std::strncmp(line.data(), "YUV4MPEG2 ", 10) != 0) return;
  uint32_t w = 0, h = 0;
  // A header without a C tag means 4:2:0 by the format's default.
  bool planar420 = true;
  for (char *t = std::strtok(line.data() + 10, " \n"); t; t = std::strtok(nullptr, " \n")) {
    if (t[0] == 'W') w = static_cast<uint32_t>(std::strtoul(t + 1, nullptr, 10));
    if (t[0] == 'H') h = static_cast<uint32_t>(std::strtoul(t + 1, nullptr, 10));
    if (t[0] == 'C') planar420 = std::strncmp(t + 1, "420", 3) == 0;
  }
  // Both sizes are stored together or not at all. The upper bound limits what Next allocates from
  // numbers found in the stream.
  if (planar420 && w > 0 && h > 0 && w <= 16384 && h <= 16384) width_ = w, height_ = h;
}

bool Y4mReader::Next(YuvFrame &f) {
  // A FRAME line may carry parameters after the word, so just the first five characters are
  // compared.
  std::array<char, 256> line{};
  if (!ok() || !std::fgets(line.data(), line.size(), in_) || std::strncmp(line.data(), "FRAME", 5) != 0)
    return false;
  f.width = width_, f.height = height_;
  f.y.resize(size_t{width_} * height_);
  f.cb.resize(size_t{(width_ + 1) / 2} * ((height_ + 1) / 2));
  f.cr.resize(f.cb.size());
  // The planes are read in stream order. A short read returns false with f already partly
  // overwritten, so its contents count only after true.
  return std::fread(f.y.data(), 1, f.y.size(), in_) == f.y.size() &&
         std::fread(f.cb.data(), 1, f.cb.size(), in_) == f.cb.size() &&
         std::fread(f.cr.data(), 1, f.cr.size(), in_) == f.cr.size();
}

// Luma comes separately from rgb because a caller may hold the decoder's own luma plane, which
// conversion to RGB and back would alter. Both spans must cover as many pixels as source.
void QualitySum::Add(std::span<const uint32_t> source, std::span<const uint8_t> luma, std::span<const uint32_t> rgb,
                     uint32_t width, uint32_t height) {
  const std::vector<uint8_t> source_luma = Luma(source);
  for (size_t i = 0; i < source.size(); ++i) {
    const double d = double(source_luma[i]) - luma[i];
    luma_squared_ += d * d;
    // Shifts 0, 8 and 16 visit blue, green and red.
    for (int shift = 0; shift < 24; shift += 8) {
      const double e = double(source[i] >> shift & 0xFF) - double(rgb[i] >> shift & 0xFF);
      rgb_squared_ += e * e;
    }
  }
  luma_samples_ += source.size();
  rgb_samples_ += 3 * source.size();
  // The qualifier is needed: inside the class, plain Ssim would find the member without
  // parameters.
  ssim_ += compare::Ssim(source_luma, luma, width, height);
  ++frames_;
}

namespace {
double Psnr(double squared, uint64_t samples) {
  // Errors are pooled over all frames before the logarithm, so this isn't a mean of per-frame
  // values. A mean squared error of 1 gives about 48.13 dB; no error at all, which would divide by
  // zero, gives 99.
  return squared > 0 ? 10 * std::log10(255.0 * 255.0 * double(samples) / squared) : 99;
}
}  // namespace

double QualitySum::PsnrY() const { return Psnr(luma_squared_, luma_samples_); }
double QualitySum::PsnrRgb() const { return Psnr(rgb_squared_, rgb_samples_); }

double Ssim(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t width, uint32_t height) {
  constexpr int kRadius = 5, kTaps = 2 * kRadius + 1;
  // Smaller pictures hold no whole window, and the unsigned sizes below would wrap.
  if (width < kTaps || height < kTaps) return 0;
  std::array<float, kTaps> g{};
  float total = 0;
  for (int i = 0; i < kTaps; ++i) total += g[i] = std::exp(-float((i - kRadius) * (i - kRadius)) / (2 * 1.5f * 1.5f));
  // Makes the weights add up to 1, so a flat area's weighted mean is its own value.
  for (float &w : g) w /= total;
  // Horizontal pass of the five moments, then the vertical pass per output pixel.
  const uint32_t ow = width - kTaps + 1, oh = height - kTaps + 1;
  std::array<std::vector<float>, 5> rows;
  for (auto &r : rows) r.assign(size_t{ow} * height, 0.f);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < ow; ++x) {
      float m[5] = {};
      for (int k = 0; k < kTaps; ++k) {
        const float p = a[size_t{y} * width + x + k], q = b[size_t{y} * width + x + k];
        // Weighted means of a, b, a squared, b squared and a times b. The Gaussian is separable,
        // so two passes of 11 taps replace 121 products per window.
        m[0] += g[k] * p, m[1] += g[k] * q, m[2] += g[k] * p * p, m[3] += g[k] * q * q, m[4] += g[k] * p * q;
      }
      for (int i = 0; i < 5; ++i) rows[i][size_t{y} * ow + x] = m[i];
    }
  // About 6.50 and 58.52; they keep the quotient below defined where both windows are black or
  // flat.
  constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double sum = 0;
  for (uint32_t y = 0; y < oh; ++y)
    for (uint32_t x = 0; x < ow; ++x) {
      double m[5] = {};
      for (int k = 0; k < kTaps; ++k)
        for (int i = 0; i < 5; ++i) m[i] += g[k] * rows[i][size_t{y + k} * ow + x];
      // Variance is the mean of squares less the square of the mean, and the covariance follows
      // likewise. Identical planes make both factors of the quotient equal, so the score is 1.
      const double va = m[2] - m[0] * m[0], vb = m[3] - m[1] * m[1], cov = m[4] - m[0] * m[1];
      sum += (2 * m[0] * m[1] + c1) * (2 * cov + c2) / ((m[0] * m[0] + m[1] * m[1] + c1) * (va + vb + c2));
    }
  return sum / (double(ow) * oh);
}

}  // namespace compare
