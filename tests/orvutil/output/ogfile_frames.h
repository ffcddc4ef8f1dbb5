// Frames made in the tests for the graphics output writer, and what the writer's
// callback heard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orvutil.h"

namespace orv::output::testing {

// 8-bit frame f: indices with a pattern per frame and a palette that changes with f.
struct IndexedFrame {
  uint32_t width, height, pitch;
  std::vector<uint8_t> indices;     // pitch per row
  std::array<uint8_t, 768> palette; // red, green, blue

  IndexedFrame(uint32_t w, uint32_t h, uint32_t p, uint32_t f) : width(w), height(h), pitch(p), indices(p * h, 0xEE) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) indices[y * p + x] = static_cast<uint8_t>((x / 3 * 7 + y * 13 + f * 5) & 255);
    for (uint32_t i = 0; i < 256; ++i) {
      palette[3 * i] = static_cast<uint8_t>(i);
      palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
      palette[3 * i + 2] = static_cast<uint8_t>(i * 3 + f * 17);
    }
  }
  uint8_t At(uint32_t x, uint32_t y) const { return indices[y * pitch + x]; }
  // Blue, green, red of a pixel.
  std::array<uint8_t, 3> Bgr(uint32_t x, uint32_t y) const {
    const uint8_t *rgb = &palette[3 * At(x, y)];
    return {rgb[2], rgb[1], rgb[0]};
  }
};

// 32-bit frame f (blue low), smooth enough that JPEG keeps it close.
struct TrueColourFrame {
  uint32_t width, height, pitch;
  std::vector<uint32_t> pixels;

  TrueColourFrame(uint32_t w, uint32_t h, uint32_t p, uint32_t f) : width(w), height(h), pitch(p), pixels(p * h, 0) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        pixels[y * p + x] = (x * 4 + f * 8) % 256 | (y * 4 % 256) << 8 | ((x + y) * 2 % 256) << 16 | 0xAB000000u;
  }
  std::array<uint8_t, 3> Bgr(uint32_t x, uint32_t y) const {
    const uint32_t v = pixels[y * pitch + x];
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
  }
};

// The messages the writer's callback received.
inline std::vector<std::pair<std::string, int32_t>> &Heard() {
  static std::vector<std::pair<std::string, int32_t>> heard;
  return heard;
}
inline uint8_t Listen(const char *text, int32_t kind) {
  Heard().emplace_back(text ? text : "<null>", kind);
  return 0;
}

std::vector<uint8_t> ReadFile(const std::string &name);

}  // namespace orv::output::testing
