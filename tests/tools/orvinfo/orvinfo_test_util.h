// Movies for orvinfo's tests: palette-video movies from the kit's encoder, and small
// compressed-video containers built byte by byte.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/media.h"
#include "vex/encoder/encoder.h"

namespace orvinfo::testing {

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A palette-video movie of `frames` frames whose raw sound tracks carry chunks of the
// given body sizes (index: track, then frame; 0 or missing = no chunk).
inline std::string MakePaletteMovie(const std::string &path, const vexenc::Options &options, uint32_t w, uint32_t h,
                                    uint32_t frames, const std::vector<std::vector<uint32_t>> &chunk_bodies) {
  std::string error;
  auto enc = vexenc::Encoder::Create(options, w, h, error);
  if (!enc) return error;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h), palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
  std::vector<std::vector<uint8_t>> bodies(vexenc::kMaxTracks);
  for (uint32_t t = 0; t < frames; ++t) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 3 + t * 11) % 251);
    vexenc::AudioChunks chunks;
    for (size_t k = 0; k < chunk_bodies.size(); ++k) {
      bodies[k].assign(t < chunk_bodies[k].size() ? chunk_bodies[k][t] : 0, static_cast<uint8_t>(0x80 + t));
      chunks[k] = bodies[k];
    }
    if (!enc->AddFrame(pixels, palette, chunks)) return enc->error();
  }
  return enc->Write(path) ? "" : enc->error();
}

// A compressed-video container; the plane packets are filler words (orvinfo does not
// decode them).
struct ZlmTrack {
  uint32_t largest_decoded, format, id;
  std::vector<uint32_t> packets;  // per frame: packet size after its size word (0 = none)
};
struct ZlmMovie {
  std::string magic = "ZLMi";
  uint32_t width = 33, height = 17, capacity = 5, rate_num = 30000, rate_den = 1001, flags = 0;
  std::vector<uint32_t> video;  // per frame: bytes of the video packet (a multiple of 4)
  std::vector<bool> key;
  std::vector<ZlmTrack> tracks;
};

inline std::vector<uint8_t> BuildZlm(const ZlmMovie &m) {
  const uint32_t n = static_cast<uint32_t>(m.tracks.size());
  const uint32_t frames = static_cast<uint32_t>(m.video.size());
  std::vector<uint8_t> b(44 + 12 * n + 4 * (m.capacity + 1));
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(m.magic[i]);
  PutU32(b, 8, frames);
  PutU32(b, 16, m.capacity);
  PutU32(b, 20, m.width);
  PutU32(b, 24, m.height);
  PutU32(b, 28, m.rate_num);
  PutU32(b, 32, m.rate_den);
  PutU32(b, 36, m.flags);
  PutU32(b, 40, n);
  for (uint32_t t = 0; t < n; ++t) {
    PutU32(b, 44 + 4 * t, m.tracks[t].largest_decoded);
    PutU32(b, 44 + 4 * (n + t), m.tracks[t].format);
    PutU32(b, 44 + 4 * (2 * n + t), m.tracks[t].id);
  }
  const size_t index_at = 44 + 12 * n;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < frames; ++k) {
    const size_t start = b.size();
    PutU32(b, index_at + 4 * k, static_cast<uint32_t>(start) | (m.key[k] ? 1u : 0u));
    for (const ZlmTrack &t : m.tracks) {
      b.resize(b.size() + 4);
      PutU32(b, b.size() - 4, t.packets[k]);
      if (t.packets[k]) {
        b.resize(b.size() + t.packets[k], 0x11);
        PutU32(b, b.size() - t.packets[k], t.packets[k] * 4);  // decoded size
      }
    }
    b.resize(b.size() + m.video[k], 0x5A);
    PutU32(b, index_at + 4 * (k + 1), static_cast<uint32_t>(b.size()));
    largest = std::max(largest, static_cast<uint32_t>(b.size() - start));
  }
  PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
  PutU32(b, 12, largest);
  return b;
}

}  // namespace orvinfo::testing
