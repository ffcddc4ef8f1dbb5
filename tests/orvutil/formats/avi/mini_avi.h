// A small AVI builder for tests, apart from the kit's writer: any streams, any chunks
// in any order, the idx1 index relative to the movie list, absolute, or none. Tests
// use it for every bitmap kind and to make broken files by editing its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orv::test {

struct MiniStream {
  const char *type;  // "vids" or "auds"
  const char *handler;
  std::vector<uint8_t> format;
  uint32_t scale = 1, rate = 15, length = 0, suggested_buffer = 0;
};

struct MiniChunk {
  uint32_t stream;
  const char *kind;  // "dc", "db", "wb"
  std::vector<uint8_t> data;
  bool key = true;
};

enum class MiniIndex { kNone, kRelative, kAbsolute };

struct MiniAvi {
  std::vector<uint8_t> bytes;
  size_t movie_list = 0;    // offset of the movie list's "LIST"
  size_t legacy_index = 0;  // offset of the first idx1 entry, 0 without one
  std::vector<size_t> chunk_offsets;  // offset of each chunk's header
};

MiniAvi BuildAvi(const std::vector<MiniStream> &streams, const std::vector<MiniChunk> &chunks, MiniIndex index,
                 uint32_t width, uint32_t height);

// A 40-byte bitmap header followed by extra u32 words (palette entries or masks).
std::vector<uint8_t> BitmapFormat(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                  std::span<const uint32_t> extra = {});
// An 18-byte wave format record.
std::vector<uint8_t> WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

void WriteBytes(const std::string &path, std::span<const uint8_t> bytes);
uint32_t Code(const char (&text)[5]);

}  // namespace orv::test
