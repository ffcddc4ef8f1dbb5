/*
 * Builds small AVI files in a byte vector, appending in file order and going back only to fill in
 * sizes. Open writes a chunk or list header with a zero size and returns where that size stands;
 * Close patches it once the content is there, so inner pairs must be closed before outer ones.
 * BuildAvi lays out the headers, the movie list and an optional index this way and reports the
 * offsets that tests check or spoil. BitmapFormat and WaveFormat make the format records for its
 * streams.
 */
#include "orvutil/formats/avi/mini_avi.h"

#include <cstring>
#include <fstream>

namespace orv::test {

namespace {

void Put32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutCode(std::vector<uint8_t> &b, const char *code) { b.insert(b.end(), code, code + 4); }
void Patch32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
size_t Open(std::vector<uint8_t> &b, const char *id, const char *type = nullptr) {
  PutCode(b, id);
  const size_t at = b.size();
  Put32(b, 0);
  if (type) PutCode(b, type);
  return at;
}
void Close(std::vector<uint8_t> &b, size_t at) {
  // The size leaves out the id, the size field and the padding, so it is patched before the pad
  // byte goes in. Three data bytes give a size of 3 and one zero after them, which keeps the next
  // header on an even offset.
  Patch32(b, at, static_cast<uint32_t>(b.size() - at - 4));
  if (b.size() & 1) b.push_back(0);
}

}  // namespace

// The first letter lands in the low byte. The casts keep a char above 0x7F from spreading its sign
// over the other letters.
uint32_t Code(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0]) | static_cast<uint8_t>(t[1]) << 8 |
                               static_cast<uint8_t>(t[2]) << 16 | static_cast<uint8_t>(t[3]) << 24);
}

MiniAvi BuildAvi(const std::vector<MiniStream> &streams, const std::vector<MiniChunk> &chunks, MiniIndex index,
                 uint32_t width, uint32_t height) {
  MiniAvi avi;
  std::vector<uint8_t> &b = avi.bytes;
  const size_t riff = Open(b, "RIFF", "AVI ");
  const size_t hdrl = Open(b, "LIST", "hdrl");
  const size_t avih = Open(b, "avih");
  Put32(b, 66666);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, 0x10);
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(streams.size()));
  Put32(b, 0);
  Put32(b, width);
  Put32(b, height);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  Close(b, avih);
  for (const MiniStream &s : streams) {
    const size_t strl = Open(b, "LIST", "strl");
    const size_t strh = Open(b, "strh");
    PutCode(b, s.type);
    PutCode(b, s.handler);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, s.scale);
    Put32(b, s.rate);
    Put32(b, 0);
    Put32(b, s.length);
    Put32(b, s.suggested_buffer);
    Put32(b, 0xFFFFFFFF);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    Close(b, strh);
    const size_t strf = Open(b, "strf");
    b.insert(b.end(), s.format.begin(), s.format.end());
    Close(b, strf);
    Close(b, strl);
  }
  Close(b, hdrl);
  avi.movie_list = b.size();
  const size_t movi = Open(b, "LIST", "movi");
  for (const MiniChunk &c : chunks) {
    // This is the header's place; the data starts 8 bytes later.
    avi.chunk_offsets.push_back(b.size());
    char id[5];
    // Two hex digits and a two-letter kind, such as 00db, fill the buffer with its end mark, so
    // stream numbers must stay below 256.
    std::snprintf(id, sizeof id, "%02x%s", c.stream, c.kind);
    const size_t at = Open(b, id);
    b.insert(b.end(), c.data.begin(), c.data.end());
    Close(b, at);
  }
  Close(b, movi);
  if (index != MiniIndex::kNone) {
    const size_t idx = Open(b, "idx1");
    // Taken after Open, so it points past the 8-byte header.
    avi.legacy_index = b.size();
    // Relative offsets count from the list's \"movi\" word, which makes the first chunk's offset
    // 4.
    const size_t base = index == MiniIndex::kRelative ? avi.movie_list + 8 : 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      b.insert(b.end(), &b[avi.chunk_offsets[i]], &b[avi.chunk_offsets[i]] + 4);
      Put32(b, chunks[i].key ? 0x10 : 0);
      Put32(b, static_cast<uint32_t>(avi.chunk_offsets[i] - base));
      // The size without header or padding. It ends a 16-byte entry of id, flags, offset and size.
      Put32(b, static_cast<uint32_t>(chunks[i].data.size()));
    }
    Close(b, idx);
  }
  Close(b, riff);
  return avi;
}

std::vector<uint8_t> BitmapFormat(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                  std::span<const uint32_t> extra) {
  std::vector<uint8_t> f;
  Put32(f, 40);
  // A negative height passes through as its two's complement bits.
  Put32(f, static_cast<uint32_t>(width));
  Put32(f, static_cast<uint32_t>(height));
  Put16(f, 1);
  Put16(f, bits);
  Put32(f, compression);
  // These five zero words bring the header to the 40 bytes it declares.
  for (int i = 0; i < 5; ++i) Put32(f, 0);
  for (uint32_t v : extra) Put32(f, v);
  return f;
}

std::vector<uint8_t> WaveFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  // Multiplies before dividing: 44100 Hz, 2 channels and 16 bits give 176400 bytes a second.
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  Put16(f, 0);
  return f;
}

void WriteBytes(const std::string &path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  // The stream closes when the function returns, so callers can open the file at once.
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orv::test
