// Reading a movie's track table.
#include "zelmmix/track_ids.h"

#include <algorithm>
#include <fstream>

#include "zelm/format/container.h"

namespace zelmmix {

std::vector<uint32_t> MovieTrackIds(const std::string &name, uint32_t offset) {
  std::ifstream in(name, std::ios::binary);
  in.seekg(0, std::ios::end);
  // tellg gives -1 when the file did not open; the clamp keeps that from becoming a huge unsigned
  // size.
  const auto size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  uint8_t bytes[zelm::kHeaderBytes];
  in.seekg(offset);
  zelm::FileHeader header;
  // The size test comes before the table is allocated, since the header's track count alone sets
  // its length.
  if (!in.read(reinterpret_cast<char *>(bytes), sizeof bytes) ||
      !zelm::ParseHeader(std::span<const uint8_t, zelm::kHeaderBytes>(bytes), header) ||
      offset + zelm::IndexOffset(header.track_count) > size)
    return {};
  // The ids are the third array of the table.
  std::vector<uint8_t> table(4ull * header.track_count);
  // With 3 tracks the ids start 24 bytes into the table and take 12.
  in.seekg(offset + zelm::kTrackTableOffset + 8ull * header.track_count);
  if (!in.read(reinterpret_cast<char *>(table.data()), static_cast<std::streamsize>(table.size()))) return {};
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < table.size(); i += 4) ids.push_back(zelm::LoadLe32(table.data() + i));
  return ids;
}

// Nothing is reserved here: a caller must list the returned id before asking again, or it gets the
// same one.
uint32_t FreeTrackId(const std::vector<uint32_t> &taken_a, const std::vector<uint32_t> &taken_b) {
  auto taken = [&](uint32_t id) {
    return std::find(taken_a.begin(), taken_a.end(), id) != taken_a.end() ||
           std::find(taken_b.begin(), taken_b.end(), id) != taken_b.end();
  };
  // With 1 and 4 in one list and 2 in the other, this stops at 3.
  uint32_t id = 1;
  while (taken(id)) ++id;
  return id;
}

}  // namespace zelmmix
