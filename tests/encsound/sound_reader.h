// An independent reader of what the sound coder writes, from the packet description:
// movie records cut into their audio chunks, differential PCM packets decoded bit by
// bit, transform chunks handed to the codec's decoder, and sound made for tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/endian.h"
#include "taudio.h"

namespace encsound::testing {

using orv::platform::LoadLe32;

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t Bits(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++at_) {
      if (at_ / 8 >= bytes_.size()) {
        overrun_ = true;
        continue;
      }
      v |= static_cast<uint32_t>(bytes_[at_ / 8] >> (at_ % 8) & 1) << i;
    }
    return v;
  }
  bool overrun() const { return overrun_; }
  size_t bit() const { return at_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool overrun_ = false;
};

// A byte tree: node i is a leaf (value) or has children left[i], right[i].
struct ByteTree {
  std::vector<int> left, right, value;
  int Node(BitReader &r) {
    const int i = static_cast<int>(value.size());
    left.push_back(-1);
    right.push_back(-1);
    value.push_back(-1);
    if (r.Bits(1) && !r.overrun()) {
      const int l = Node(r);
      const int rr = Node(r);
      left[i] = l;
      right[i] = rr;
    } else {
      value[i] = static_cast<int>(r.Bits(8));
    }
    return i;
  }
  // Present bit, the tree, its closing 0 bit. False for a malformed tree.
  bool Read(BitReader &r, bool &present) {
    present = r.Bits(1) != 0;
    if (!present) return true;
    Node(r);
    return r.Bits(1) == 0 && !r.overrun() && value.size() < 512;
  }
  uint32_t Decode(BitReader &r) const {
    int i = 0;
    while (value[i] < 0 && !r.overrun()) i = r.Bits(1) ? right[i] : left[i];
    return static_cast<uint32_t>(value[i] < 0 ? 0 : value[i]);
  }
};

// The packet after the decoded-count word, into `count` bytes; empty when malformed.
inline std::vector<uint8_t> DecodeDpcm(std::span<const uint8_t> packet, uint32_t count) {
  BitReader r(packet);
  if (r.Bits(1) != 1) return {};
  const bool stereo = r.Bits(1), wide = r.Bits(1);
  const uint32_t channels = stereo ? 2 : 1, trees_used = wide ? 2 * channels : channels;
  ByteTree trees[4];
  bool present[4] = {};
  for (uint32_t t = 0; t < trees_used; ++t) {
    if (!trees[t].Read(r, present[t])) return {};
  }
  const uint32_t frame_bytes = channels * (wide ? 2 : 1);
  const uint32_t frames = count / frame_bytes;
  std::vector<uint32_t> p(channels);
  for (uint32_t ch = channels; ch-- > 0;) p[ch] = wide ? r.Bits(8) << 8 | r.Bits(8) : r.Bits(8);
  std::vector<uint8_t> out;
  auto put = [&](uint32_t ch) {
    out.push_back(static_cast<uint8_t>(p[ch]));
    if (wide) out.push_back(static_cast<uint8_t>(p[ch] >> 8));
  };
  for (uint32_t ch = 0; ch < channels; ++ch) put(ch);
  for (uint32_t f = 1; f < frames; ++f) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      uint32_t d;
      if (wide) {
        const ByteTree &lo = trees[2 * ch], &hi = trees[2 * ch + 1];
        if (!present[2 * ch] || !present[2 * ch + 1]) return {};
        d = lo.Decode(r);
        d |= hi.Decode(r) << 8;
      } else {
        if (!present[ch]) return {};
        d = trees[ch].Decode(r);
      }
      p[ch] = (p[ch] + d) & (wide ? 0xFFFF : 0xFF);
      put(ch);
    }
  }
  if (r.overrun()) return {};
  return out;
}

// A transform track's chunks in order, decoded as one stream.
class TransformReader {
 public:
  TransformReader(uint32_t rate, uint32_t channels) : d_(TADecOpen(rate, channels)) {}
  ~TransformReader() { TADecClose(d_); }
  // Appends the chunk's sound (the body after the length word) to out; false when
  // its frames do not add up to its decoded count.
  bool Chunk(std::span<const uint8_t> body, std::vector<uint8_t> &out) {
    const uint32_t count = LoadLe32(body.data());
    const uint8_t *in = body.data() + 4, *end = body.data() + body.size();
    uint32_t produced = 0;
    while (produced < count && in < end) {
      uint32_t bytes = 0, overrun = 0;
      const void *next = nullptr;
      const int16_t *pcm = TADecFrameBounded(d_, in, static_cast<uint32_t>(end - in), &bytes, &next, &overrun);
      if (!pcm || overrun) return false;
      const uint32_t n = std::min(bytes, count - produced);
      const auto *b = reinterpret_cast<const uint8_t *>(pcm);
      out.insert(out.end(), b, b + n);
      produced += n;
      in = static_cast<const uint8_t *>(next);
    }
    return produced == count && end - in < 4;
  }

 private:
  TADecoder *d_;
};

struct Movie {
  std::vector<uint8_t> file;
  uint32_t frame_count = 0, records = 0;
  uint32_t track_max[7] = {}, track_info[7] = {};
  // chunks[record][track]: the chunk from its length word, empty for none.
  std::vector<std::vector<std::span<const uint8_t>>> chunks;
};

// Cuts a movie's records into their chunks; false when they do not fit the file.
inline bool ReadMovie(const std::string &path, Movie &m) {
  std::ifstream in(path, std::ios::binary);
  m.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const uint8_t *f = m.file.data();
  if (m.file.size() < 104) return false;
  m.frame_count = LoadLe32(f + 12);
  m.records = m.frame_count + (LoadLe32(f + 20) & 1);
  for (int k = 0; k < 7; ++k) {
    m.track_max[k] = LoadLe32(f + 24 + 4 * k);
    m.track_info[k] = LoadLe32(f + 72 + 4 * k);
  }
  size_t at = 104 + 5 * static_cast<size_t>(m.records) + LoadLe32(f + 52);
  for (uint32_t i = 0; i < m.records; ++i) {
    const uint32_t size = LoadLe32(f + 104 + 4 * i) & ~3u;
    const uint8_t type = f[104 + 4 * static_cast<size_t>(m.records) + i];
    if (at + size > m.file.size()) return false;
    size_t c = at;
    if (type & 1) c += f[c] * 4u;
    auto &row = m.chunks.emplace_back(7);
    for (int k = 0; k < 7; ++k) {
      if (!(type & (2 << k))) continue;
      const uint32_t len = LoadLe32(f + c);
      if (len < 4 || c + len > at + size) return false;
      row[k] = {f + c, len};
      c += len;
    }
    at += size;
  }
  return true;
}

// Test sound: a few tones and some noise, full scale reached now and then.
inline std::vector<uint8_t> MakeSound(uint32_t frames, uint32_t channels, uint32_t bits, uint32_t rate,
                                      double loudness = 0.6, uint32_t seed = 1) {
  std::vector<uint8_t> pcm;
  uint32_t noise = seed * 2654435761u;
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(i) / rate;
      double v = loudness * std::sin(2 * M_PI * (220 + 110 * ch) * t) + 0.25 * std::sin(2 * M_PI * 1375 * t) +
                 0.02 * (static_cast<double>(noise >> 16) / 32768.0 - 1);
      v = std::clamp(v, -1.0, 1.0);
      if (bits == 8) {
        pcm.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
      } else {
        const auto s = static_cast<int16_t>(std::lround(v * 32767));
        pcm.push_back(static_cast<uint8_t>(s));
        pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
      }
    }
  }
  return pcm;
}

inline void PutLe(std::vector<uint8_t> &v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A canonical PCM WAV file.
inline std::vector<uint8_t> MakeWav(const std::vector<uint8_t> &pcm, uint32_t rate, uint32_t channels, uint32_t bits,
                                    uint32_t format_tag = 1) {
  std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
  PutLe(w, static_cast<uint32_t>(36 + pcm.size()), 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(w, 16, 4);
  PutLe(w, format_tag, 2);
  PutLe(w, channels, 2);
  PutLe(w, rate, 4);
  PutLe(w, rate * channels * bits / 8, 4);
  PutLe(w, channels * bits / 8, 2);
  PutLe(w, bits, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLe(w, static_cast<uint32_t>(pcm.size()), 4);
  w.insert(w.end(), pcm.begin(), pcm.end());
  return w;
}

inline std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace encsound::testing
