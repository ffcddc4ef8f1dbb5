// Shared helpers of the encoder's tests: frames of 32-bit pixels, encoding them through
// the exported functions, and reading the result back through the reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "zelm/decoder/reader.h"
#include "zelm/encoder/colour_convert.h"
#include "zelm/format/container.h"
#include "zelmdec.h"
#include "zelmmake.h"

namespace zelm::encoder::testing {

struct Frame {
  uint32_t width, height;
  std::vector<uint32_t> pixels;
};

inline Frame NoiseFrame(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  Frame f{w, h, std::vector<uint32_t>(size_t{w} * h)};
  for (auto &p : f.pixels) p = static_cast<uint32_t>(rng());
  return f;
}

// Natural-looking frame k of a clip: gradients, edges and texture drifting a few
// pixels a frame.
inline Frame MovingFrame(uint32_t w, uint32_t h, uint32_t k) {
  Frame f{w, h, std::vector<uint32_t>(size_t{w} * h)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const int sx = static_cast<int>(x) + 3 * static_cast<int>(k), sy = static_cast<int>(y) + static_cast<int>(k);
      int r = 40 + (sx * 2 + sy) % 160, g = 60 + (sy * 3) % 150, b = 90 + ((sx / 12 + sy / 10) % 2) * 100;
      if ((sx / 20 + sy / 14) % 4 == 0) r = 220, g = 200;
      const int t = ((sx * 7) ^ (sy * 13)) % 9;
      r = std::min(255, r + t), g = std::min(255, g + t);
      f.pixels[size_t{y} * w + x] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                                    static_cast<uint32_t>(b);
    }
  return f;
}

inline std::string TempName(const std::string &stem) {
  return ::testing::TempDir() + "zelmenc_" + stem + "_" + std::to_string(::getpid()) + ".zlm";
}

inline bool Exists(const std::string &path) { return std::ifstream(path).good(); }

inline std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Planes {
  std::vector<uint8_t> y, cr, cb, alpha;
};

// The encoder's own conversion of a frame, padded.
inline Planes Converted(const Frame &f) {
  const PlaneGeometry g = GeometryOf(f.width, f.height);
  Planes p;
  p.y.resize(size_t{g.luma_width} * g.luma_height);
  p.alpha.resize(p.y.size());
  p.cr.resize(size_t{g.chroma_width} * g.chroma_height);
  p.cb.resize(p.cr.size());
  const FramePlanes out{p.y.data(), p.cr.data(), p.cb.data(), p.alpha.data()};
  ConvertRows(reinterpret_cast<const uint8_t *>(f.pixels.data()), 4 * f.width, f.width, f.height, g, out, 0,
              (f.height + 1) / 2);
  PadPlanes(f.height, g, out);
  return p;
}

// The planes the reader decoded for its current frame, at the padded sizes.
inline Planes Decoded(CVReader *r, uint32_t width, uint32_t height) {
  const decoder::Reader &in = *decoder::FromPublic(r);
  const decoder::PlaneSet &set = in.sets[in.shown];
  const PlaneGeometry g = GeometryOf(width, height);
  Planes p;
  auto copy = [](const uint8_t *from, size_t pitch, uint32_t w, uint32_t h, std::vector<uint8_t> &to) {
    if (!from) return;
    for (uint32_t y = 0; y < h; ++y) to.insert(to.end(), from + y * pitch, from + y * pitch + w);
  };
  const auto pitch = static_cast<size_t>(in.luma_pitch);
  copy(set.y, pitch, g.luma_width, g.luma_height, p.y);
  copy(set.cr, pitch / 2, g.chroma_width, g.chroma_height, p.cr);
  copy(set.cb, pitch / 2, g.chroma_width, g.chroma_height, p.cb);
  copy(set.alpha, pitch, g.luma_width, g.luma_height, p.alpha);
  return p;
}

struct Reader {
  explicit Reader(const std::string &path, uint32_t flags = CV_OPEN_ALPHA) : r(CVOpen(path.c_str(), flags)) {}
  ~Reader() { CVClose(r); }
  CVReader *r;
};

// Messages the progress callback saw.
struct Messages {
  std::vector<std::pair<int32_t, std::string>> seen;
  std::vector<int32_t> frames;
  int32_t cancel_at_frame = -1;
};
inline Messages *g_messages = nullptr;
inline int32_t Record(int32_t kind, ZelmMakeHandle *h, const char *message) {
  if (!g_messages) return 0;
  g_messages->seen.emplace_back(kind, message ? message : "");
  if (h) g_messages->frames.push_back(h->progress_frame);
  return h && kind == 1 && h->progress_frame == g_messages->cancel_at_frame ? 1 : 0;
}

// Frame sizes whose budget lets every block take its lossless coding.
inline constexpr uint32_t kLossless = 0x100000;

// Planes equal but for the noise gate: pixels of frames after the first may keep the
// previous frame's value when that is within `tolerance`.
inline ::testing::AssertionResult Within(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want,
                                         int tolerance) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < got.size(); ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "pixel " << i << ": " << int(got[i]) << " for " << int(want[i]);
  return ::testing::AssertionSuccess();
}

struct Options {
  uint32_t target = kLossless, maximum = kLossless;
  uint32_t key_interval = 0;
  uint32_t format_code = 0;
  uint32_t rate_num = 15, rate_den = 1;
  uint32_t batch = 2;
  std::vector<ZelmTrackDesc> tracks;
  std::vector<uint32_t> key_flags;  // per frame; missing: 0
};

// Encodes the frames; returns what ZelmMakeClose returned.
inline uint32_t Encode(const std::string &path, const std::vector<Frame> &frames, const Options &o = {}) {
  const Frame &first = frames.front();
  ZelmMakeHandle *h = ZelmMake(path.c_str(), static_cast<int32_t>(4 * first.width), first.width, first.height,
                               static_cast<uint32_t>(frames.size()), o.key_interval, o.format_code, o.rate_num,
                               o.rate_den, static_cast<uint32_t>(o.tracks.size()), o.tracks.data(), o.batch, Record);
  EXPECT_NE(h, nullptr);
  if (!h) return 0;
  for (size_t k = 0; k < frames.size(); ++k)
    ZelmMakePutVideo(h, o.target, o.maximum, k < o.key_flags.size() ? o.key_flags[k] : 0, frames[k].pixels.data());
  return ZelmMakeClose(h, 0);
}

inline uint32_t Word(const std::vector<uint8_t> &file, size_t offset) { return LoadLe32(file.data() + offset); }

}  // namespace zelm::encoder::testing
