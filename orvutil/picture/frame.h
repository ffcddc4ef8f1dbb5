// The picture pipeline's view of a frame and its per-frame settings.
//
// The graphics input reader hands every decoded frame to the pipeline as a FrameView
// (it owns the pixels); the pipeline hands back another FrameView that points into its
// own work buffers, or the same view when no pass had anything to do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::picture {

// Largest scaled or canvas side the kit accepts; every product of two sides and of a
// side with a pixel size fits the types used here.
inline constexpr uint32_t kMaxPictureSide = 16384;

struct Rect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Pixels: 4 and 8 bits index `palette` (256 entries of red, green, blue; 4-bit rows
// hold the left pixel in the low nibble); 16 bits are 5-5-5 with blue in bits 0-4;
// 24 bits are blue, green, red bytes; 32 bits are blue, green, red and a fourth byte.
struct FrameView {
  const uint8_t *top = nullptr;  // first byte of the top row
  ptrdiff_t pitch = 0;           // bytes from one row to the next; negative for bottom-up storage
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits = 32;
  const uint8_t *palette = nullptr;

  const uint8_t *Row(uint32_t y) const { return top + static_cast<ptrdiff_t>(y) * pitch; }
  bool Indexed() const { return bits <= 8; }
};

// The five picture settings of each frame request.
struct PictureSettings {
  uint32_t soften = 0;      // low 16 bits horizontal, high 16 bits vertical, 25600 = 100 %
  uint32_t levels = 0;      // 0 = none; values above 128 act as 128
  uint32_t brightness = 100;  // percent
  float gamma = 1.0f;
  uint32_t threshold = 0;   // 0 = none
};

// Resampling kernels, numbered as the reader's open flags give them.
enum class Kernel : uint32_t { kCubic = 0, kTent = 1, kBox = 2 };

// 32-bit pixel channels.
inline constexpr uint32_t Blue(uint32_t p) { return p & 0xFFu; }
inline constexpr uint32_t Green(uint32_t p) { return (p >> 8) & 0xFFu; }
inline constexpr uint32_t Red(uint32_t p) { return (p >> 16) & 0xFFu; }
inline constexpr uint32_t Fourth(uint32_t p) { return p >> 24; }
inline constexpr uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue, uint32_t fourth = 0) {
  return blue | (green << 8) | (red << 16) | (fourth << 24);
}

}  // namespace orv::picture
