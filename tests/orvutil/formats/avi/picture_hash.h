// A checksum of a picture's red, green and blue bytes in that order, row by row: the
// order of a PPM file, so that it can be compared with other decoders' output.
#pragma once

#include <cstdint>
#include <span>

namespace orv::test {

inline uint64_t RgbHash(std::span<const uint32_t> pixels) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&](uint32_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  for (uint32_t p : pixels) {
    mix(p >> 16 & 0xFF);
    mix(p >> 8 & 0xFF);
    mix(p & 0xFF);
  }
  return hash;
}

}  // namespace orv::test
