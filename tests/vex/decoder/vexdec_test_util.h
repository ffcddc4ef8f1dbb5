// Helpers for the decoder tests: movies in memory and on disk, decoding into a
// target, and hashing frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "support/media.h"
#include "vexor.h"

namespace vexor::testing {

// Opens a movie image from memory (the image must outlive the handle).
inline Vex *OpenImage(const std::vector<uint8_t> &image, uint32_t flags = 0) {
  return VexOpen(reinterpret_cast<const char *>(image.data()), flags | VEX_OPEN_MEMORY, -1);
}

inline std::string WriteTemp(const std::vector<uint8_t> &bytes, const char *name = "movie.vxr") {
  std::string path = orv::test::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// An 8-bit target exactly the movie's size.
struct Canvas {
  uint32_t width, height;
  std::vector<uint8_t> pixels;
  Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  bool Attach(Vex *v) {
    return VexToBuffer(v, 0, 0, static_cast<int32_t>(width), height, pixels.data(), 0) == 1;
  }
  // The decoded area (whole blocks) as the model draws it.
  std::vector<uint8_t> Blocks() const {
    uint32_t w = width / 4 * 4, h = height / 4 * 4;
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < h; ++y) out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + y * width + w);
    return out;
  }
};

inline uint64_t Fnv1a(const uint8_t *p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Decodes every record of the movie once into an 8-bit canvas; the frames seen.
inline std::vector<std::vector<uint8_t>> DecodeAll(Vex *v, size_t records) {
  Canvas c(v->Header.Width, v->Header.Height);
  c.Attach(v);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < records; ++i) {
    VexDecodeFrame(v);
    frames.push_back(c.Blocks());
    VexAdvance(v);
  }
  return frames;
}

// Keeps the SIMD setting of a test from leaking into the next.
struct SimdScope {
  explicit SimdScope(bool on) { VexUseMMX(on ? 1 : 0); }
  ~SimdScope() { VexUseMMX(1); }
};

}  // namespace vexor::testing
