// Helpers of the FLIC tests: frames and palettes made here, files written by hand
// (for what our writer never makes) and a frame-by-frame reader into padded buffers.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil.h"

namespace orv::flic::test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes &b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
inline uint32_t Get16(const Bytes &b, size_t at) { return b[at] | b[at + 1] << 8; }
inline uint32_t Get32(const Bytes &b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// A 128-byte header; frame 1 follows it.
inline Bytes Header(uint16_t magic, uint32_t frames, uint32_t width, uint32_t height, uint32_t speed,
                    int32_t creator = 0) {
  Bytes h(128, 0);
  auto set16 = [&](size_t at, uint32_t v) { h[at] = static_cast<uint8_t>(v), h[at + 1] = static_cast<uint8_t>(v >> 8); };
  auto set32 = [&](size_t at, uint32_t v) { set16(at, v), set16(at + 2, v >> 16); };
  set16(4, magic);
  set16(6, frames);
  set16(8, width);
  set16(10, height);
  set16(12, 8);
  set32(16, speed);
  set32(26, static_cast<uint32_t>(creator));
  set32(80, 128);
  return h;
}

struct SubChunk {
  uint16_t type;
  Bytes data;
};

inline void AppendFrame(Bytes &file, const std::vector<SubChunk> &parts) {
  Bytes body;
  for (const auto &p : parts) {
    Put32(body, static_cast<uint32_t>(p.data.size() + 6));
    Put16(body, p.type);
    body.insert(body.end(), p.data.begin(), p.data.end());
  }
  Put32(file, static_cast<uint32_t>(body.size() + 16));
  Put16(file, 0xF1FA);
  Put16(file, static_cast<uint32_t>(parts.size()));
  file.insert(file.end(), 8, 0);
  file.insert(file.end(), body.begin(), body.end());
}

inline void WriteFile(const std::string &name, const Bytes &bytes) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The caller's buffer with guard bytes after it, to see writes past its end.
struct PaddedBuffer {
  static constexpr size_t kGuard = 64;
  explicit PaddedBuffer(const ORVFlic &f) : size(static_cast<size_t>(f.pitch) * f.padded_height), bytes(size + kGuard, 0xEE) {}
  uint8_t *data() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xEE) return false;
    return true;
  }
  size_t size;
  Bytes bytes;
};

// The kind of each frame chunk's sub-chunks, frame by frame (the ring frame last).
inline std::vector<std::vector<uint16_t>> SubChunkKinds(const Bytes &file) {
  std::vector<std::vector<uint16_t>> frames;
  for (size_t at = 128; at + 16 <= file.size();) {
    const uint32_t size = Get32(file, at);
    std::vector<uint16_t> kinds;
    for (size_t sub = at + 16, n = Get16(file, at + 6); n--; sub += Get32(file, sub)) kinds.push_back(static_cast<uint16_t>(Get16(file, sub + 4)));
    frames.push_back(kinds);
    at += size;
  }
  return frames;
}

}  // namespace orv::flic::test
