// Planes for the conversion tests and a model of the conversion written straight
// from its formulas, independent of the tables.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "zelm/decoder/yuv_convert.h"

namespace zelm::yuv::testing {

struct Rgb {
  int r, g, b;
};

inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One pixel's red, green and blue from its Y and first/second chrominance samples.
inline Rgb ModelPixel(int y, int first, int second, bool swap, bool grey) {
  if (grey) {
    const int g = y <= 16 ? 0 : y >= 235 ? 255 : Trunc(255.0 * (y - 16) / 219.0);
    return {g, g, g};
  }
  const int yc = y < 16 ? 16 : y > 235 ? 235 : y;
  const int luma = Trunc(38154.0 * (yc - 16) / 32768.0);
  const int vr = Trunc(52299.0 * (first - 128) / 32768.0);
  const int vg = Trunc(26639.0 * (128 - first) / 32768.0);
  const int ug = Trunc(12837.0 * (128 - second) / 32768.0);
  const int ub = Trunc(66101.0 * (second - 128) / 32768.0);
  Rgb p{Clamp255(luma + vr), Clamp255(luma + vg + ug), Clamp255(luma + ub)};
  if (swap) std::swap(p.r, p.b);
  return p;
}

inline uint32_t Pack(Rgb p, uint32_t alpha = 0) {
  return (alpha << 24) | (static_cast<uint32_t>(p.r) << 16) | (static_cast<uint32_t>(p.g) << 8) |
         static_cast<uint32_t>(p.b);
}

// Planes laid out back to back as the exported blitters take them: Y (pitch x rows),
// then the first and the second chrominance plane at half size; alpha apart.
struct TestPlanes {
  uint32_t width, height, pitch, rows;
  std::vector<uint8_t> data, alpha;

  TestPlanes(uint32_t w, uint32_t h, uint32_t seed) : width(w), height(h) {
    pitch = (w + 15) / 16 * 16;
    rows = (h + 15) / 16 * 16;
    data.resize(static_cast<size_t>(pitch) * rows * 3 / 2);
    alpha.resize(static_cast<size_t>(pitch) * rows);
    std::mt19937 rng(seed);
    for (auto &b : data) b = static_cast<uint8_t>(rng());
    for (auto &b : alpha) b = static_cast<uint8_t>(rng());
  }
  uint8_t *Y() { return data.data(); }
  uint8_t *Cr() { return data.data() + static_cast<size_t>(pitch) * rows; }
  uint8_t *Cb() { return Cr() + static_cast<size_t>(pitch / 2) * (rows / 2); }
  uint8_t YAt(uint32_t x, uint32_t y) const { return data[static_cast<size_t>(y) * pitch + x]; }
  uint8_t CrAt(uint32_t x, uint32_t y) const {
    return data[static_cast<size_t>(pitch) * rows + static_cast<size_t>(y / 2) * (pitch / 2) + x / 2];
  }
  uint8_t CbAt(uint32_t x, uint32_t y) const {
    return data[static_cast<size_t>(pitch) * rows * 5 / 4 + static_cast<size_t>(y / 2) * (pitch / 2) + x / 2];
  }
  uint32_t Expected(uint32_t x, uint32_t y, bool swap, bool grey, bool with_alpha) const {
    const Rgb p = ModelPixel(YAt(x, y), CrAt(x, y), CbAt(x, y), swap, grey);
    return Pack(p, with_alpha ? alpha[static_cast<size_t>(y) * pitch + x] : 0u);
  }
  YuvPlanes View(bool with_alpha = false) {
    return YuvPlanes{Y(), Cr(), Cb(), with_alpha ? alpha.data() : nullptr, static_cast<int32_t>(pitch),
                     static_cast<int32_t>(pitch / 2), width, height};
  }
};

}  // namespace zelm::yuv::testing
