// Reading and writing the fixed part of a compressed-video file.
#include "zelm/format/container.h"

namespace zelm {
namespace {

// Converts the fixed start of a file between bytes and FileHeader: three magic characters, a
// revision letter, then ten little-endian 32-bit words. Parsing and serialising rely on one word
// order, which is also FileHeader's member order. SerializeLayout puts the track arrays and the
// frame index behind the header.
constexpr uint32_t kFieldCount = (kHeaderBytes - 4) / 4;

bool IsRevision(char c) { return c >= static_cast<char>(Revision::kF) && c <= static_cast<char>(Revision::kI); }

}  // namespace

// Nothing is stored in header until magic and revision have both passed, so a false return leaves
// it as it was.
bool ParseHeader(std::span<const uint8_t, kHeaderBytes> bytes, FileHeader &header) {
  for (size_t i = 0; i < kMagicStem.size(); ++i)
    if (bytes[i] != static_cast<uint8_t>(kMagicStem[i])) return false;
  if (!IsRevision(static_cast<char>(bytes[3]))) return false;
  uint32_t f[kFieldCount];
  for (uint32_t i = 0; i < kFieldCount; ++i) f[i] = LoadLe32(bytes.data() + 4 + 4 * i);
  header = FileHeader{static_cast<Revision>(bytes[3]), f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
  return true;
}

void SerializeHeader(const FileHeader &h, std::span<uint8_t, kHeaderBytes> bytes) {
  for (size_t i = 0; i < kMagicStem.size(); ++i) bytes[i] = static_cast<uint8_t>(kMagicStem[i]);
  bytes[3] = static_cast<uint8_t>(h.revision);
  const uint32_t f[kFieldCount] = {h.size_after_magic, h.frame_count, h.largest_frame, h.index_capacity,
                                   h.width, h.height, h.rate_num, h.rate_den, h.video_flags, h.track_count};
  for (uint32_t i = 0; i < kFieldCount; ++i) StoreLe32(bytes.data() + 4 + 4 * i, f[i]);
}

std::vector<uint8_t> SerializeLayout(const FileHeader &header, const TrackTable &tracks,
                                     std::span<const uint32_t> index) {
  const uint32_t n = header.track_count;
  // Zero-filled, so index places without an entry read as 0. With 2 tracks and a capacity of 10
  // the size is 44 + 24 + 44 = 112 bytes.
  std::vector<uint8_t> out(static_cast<size_t>(FirstFrameOffset(n, header.index_capacity)), 0);
  SerializeHeader(header, std::span<uint8_t, kHeaderBytes>(out.data(), kHeaderBytes));
  const std::vector<uint32_t> *arrays[3] = {&tracks.largest_decoded, &tracks.format, &tracks.id};
  uint8_t *p = out.data() + kTrackTableOffset;
  for (const auto *array : arrays)
    for (uint32_t i = 0; i < n; ++i, p += 4) StoreLe32(p, i < array->size() ? (*array)[i] : 0);
  // p has run through all three arrays and now stands at the index. Entries beyond capacity + 1
  // are dropped.
  const size_t entries = static_cast<size_t>(header.index_capacity) + 1;
  for (size_t i = 0; i < entries && i < index.size(); ++i) StoreLe32(p + 4 * i, index[i]);
  return out;
}

}  // namespace zelm
