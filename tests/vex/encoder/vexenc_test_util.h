// Test material for the encoder: synthetic movies with every kind of block, and
// decoding a written movie back through the decoder.
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/media.h"
#include "vex/encoder/encoder.h"
#include "vexor.h"

namespace vexenc::testing {

struct Picture {
  std::vector<uint8_t> pixels;
  Palette palette{};
};

// A smooth palette: neighbouring indices have neighbouring colours.
inline Palette RampPalette(int shift = 0) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<uint8_t>(i);
    p[3 * i + 1] = static_cast<uint8_t>((255 - i + shift) & 0xFF);
    p[3 * i + 2] = static_cast<uint8_t>(i / 2 + 17);
  }
  return p;
}

// Frame t of a movie with moving content: a still area (skips), a plain area
// (solid runs), a two-colour pattern, 2x2 and row-doubled noise ("VXR4" double and
// half blocks), fine noise on a gradient (full blocks), and a square that moves.
inline Picture MakePicture(uint32_t w, uint32_t h, uint32_t t, uint32_t seed = 1) {
  Picture pic;
  pic.palette = RampPalette(t >= 3 ? 40 : 0);  // the palette changes at frame 3
  pic.pixels.resize(static_cast<size_t>(w) * h);
  std::mt19937 rng(seed * 7919 + t);
  std::mt19937 still(seed);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t band = x * 6 / w;
      uint32_t v = 0;
      switch (band) {
        case 0: v = still() % 256; break;
        case 1: v = 200; break;
        case 2: v = ((x / 2 + y + t) % 5) < 2 ? 30 : 90; break;
        case 3: v = static_cast<uint32_t>((x / 2 * 131 + y / 2 * 71 + t * 13) % 251); break;
        case 4: v = static_cast<uint32_t>((x * 37 + y / 2 * 11 + t * 5) % 253); break;
        default: v = (x + y + t * 3) / 2 % 200 + rng() % 5; break;
      }
      const uint32_t sx = (t * 5) % w, sy = (t * 3) % h;
      if (x >= sx && x < sx + 9 && y >= sy && y < sy + 7) v = 250;
      pic.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
    }
  }
  return pic;
}

inline std::vector<Picture> MakeMovie(uint32_t w, uint32_t h, uint32_t frames, uint32_t seed = 1) {
  std::vector<Picture> movie;
  for (uint32_t t = 0; t < frames; ++t) movie.push_back(MakePicture(w, h, t, seed));
  return movie;
}

// Encodes the pictures, checking the written movie through the decoder; "" on
// success, else the error.
inline std::string Encode(const std::vector<Picture> &movie, uint32_t w, uint32_t h, Options o,
                          const std::string &path) {
  o.verify = true;
  std::string error;
  auto enc = Encoder::Create(o, w, h, error);
  if (!enc) return error;
  for (const Picture &p : movie) {
    if (!enc->AddFrame(p.pixels, p.palette)) return enc->error();
  }
  return enc->Write(path) ? "" : enc->error();
}

struct Decoded {
  std::vector<std::vector<uint8_t>> frames;  // as drawn, each the movie's full size
  std::vector<Palette> palettes;
  VexHeader header{};
};

// Decodes `records` records in playing order (wrapping as a looping player does),
// with the output lines as the file asks for them.
inline Decoded DecodeFile(const std::string &path, uint32_t records, uint32_t extra_flags = 0) {
  Decoded d;
  Vex *v = VexOpen(path.c_str(), VEX_OPEN_NEVER_SKIP | extra_flags, -1);
  if (!v) return d;
  d.header = v->Header;
  const uint32_t w = v->Header.Width, h = v->Header.Height;
  std::vector<uint8_t> canvas(static_cast<size_t>(w) * h, 0);
  VexToBuffer(v, 0, 0, static_cast<int32_t>(w), h, canvas.data(), 0);
  for (uint32_t i = 0; i < records; ++i) {
    VexDecodeFrame(v);
    d.frames.push_back(canvas);
    Palette p{};
    std::copy(std::begin(v->Palette), std::end(v->Palette), p.begin());
    d.palettes.push_back(p);
    VexAdvance(v);
  }
  VexClose(v);
  return d;
}

// The names in a directory, sorted: what a writer left behind.
inline std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vexenc::testing
