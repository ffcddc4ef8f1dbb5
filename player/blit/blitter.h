// The player's own blitters: from the 8-bit display buffer to a window surface of 8,
// 16 or 32 bits per pixel, at 1x or doubled (plain, interlaced or smoothed).
//
// A Blitter keeps the palette-dependent tables (16/32-bit colours and the smoothing
// mix tables) and rebuilds them only when the palette has changed since they were
// last used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::blit {

enum class Mode { k1x, k2x, k2xInterlaced, k2xSmoothing };

enum class SurfaceFormat {
  kIndexed8,  // palette indices
  kRgb565,    // masks 0xF800, 0x07E0, 0x001F
  kRgb555,    // masks 0x7C00, 0x03E0, 0x001F
  kXrgb8888,  // blue in bits 0-7, green 8-15, red 16-23
};

int BytesPerPixel(SurfaceFormat format);

// A rectangle of the source buffer, in source pixels.
struct Rect {
  int x, y, width, height;
};

struct Source {
  const uint8_t *pixels;  // top line first
  int pitch;
  int width, height;
};

struct Destination {
  uint8_t *pixels;  // the pixel that source (0, 0) maps to
  int pitch;
};

struct Tables;

class Blitter {
 public:
  Blitter(SurfaceFormat format, Mode mode);
  ~Blitter();
  Blitter(const Blitter &) = delete;
  Blitter &operator=(const Blitter &) = delete;

  // 256 entries of red, green, blue.
  void SetPalette(const uint8_t *rgb);
  // Portable code only when false; the default follows the processor.
  void UseSimd(bool allowed);
  bool UsingSimd() const { return simd_; }

  // Copies the rectangle (clipped to the source) to the destination.
  void Blit(const Source &source, Rect rect, const Destination &destination);

  // "8-bit 2x Smoothing", "16-bit 1x using MMX" and so on.
  std::string Description() const;

  SurfaceFormat format() const { return format_; }
  Mode mode() const { return mode_; }

 private:
  void EnsureTables();

  SurfaceFormat format_;
  Mode mode_;
  bool simd_;
  std::array<uint8_t, 768> palette_{};
  bool colour_table_stale_ = true;
  bool mix_table_stale_ = true;
  std::unique_ptr<Tables> tables_;
};

// True when the processor runs the SIMD blitters.
bool SimdAvailable();

}  // namespace orv::blit
