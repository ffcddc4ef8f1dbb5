// Any bytes as the movie of a mix, read from an offset inside a memory file: the mix
// keeps one track, replaces or removes others and adds a track of silence, into a
// private folder. The last input byte picks the offset, the delay and what happens
// to the movie's first track ids.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "zelm/format/container.h"
#include "zelmmake.h"

namespace {

// Keeps one input's work bounded: the added audio runs as long as the movie.
constexpr uint32_t kMaxFrames = 64;
constexpr uint32_t kSoundRate = 8000;

uint32_t Silence(void *, void *, void *buffer, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) static_cast<uint8_t *>(buffer)[i] = 0;
  return bytes / 2;  // half: the coder pads the rest itself
}

// A folder of the process's own for the output, removed when the process ends.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/zelmmix-fuzz-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~Folder() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

const Folder folder;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t knobs = size ? data[size - 1] : 0;
  const uint32_t offset = knobs & 3u;  // the movie after 0 to 3 bytes of something else
  if (size >= offset + zelm::kHeaderBytes && zelm::LoadLe32(data + offset + 8) > kMaxFrames) return 0;
  orv::fuzz::MemoryFile input(data, size);
  if (!input.ok()) return 0;
  // The id of the movie's first track, when its table lies inside the input.
  uint32_t first_id = 1;
  if (size >= offset + zelm::kHeaderBytes) {
    const uint32_t tracks = zelm::LoadLe32(data + offset + 40);
    if (tracks > 0 && zelm::IndexOffset(tracks) <= size - offset)
      first_id = zelm::LoadLe32(data + offset + zelm::kTrackTableOffset + 8ull * tracks);
  }
  std::vector<ZelmTrackDesc> descriptors = {
      {first_id, kSoundRate, 16, 1, 0, nullptr, (knobs & 4u) ? &Silence : nullptr},  // replace or remove
      {0xFFFFFFFEu, kSoundRate, 16, 1 + ((knobs >> 3) & 1u), 0, nullptr, &Silence},    // add
  };
  const int32_t delay = (knobs & 0x10u) ? -static_cast<int32_t>(knobs) : static_cast<int32_t>(knobs >> 5);
  if (folder.path().empty()) return 0;
  const std::string output = folder.path() + "/out.zlm";
  ZelmMix(input.name().c_str(), output.c_str(), offset, 12, 1, delay, static_cast<uint32_t>(descriptors.size()),
          descriptors.data(), nullptr);
  unlink(output.c_str());
  return 0;
}
