// Any bytes as an AVI file: open it as video and as sound, decode frames forwards and
// once backwards, and read all its sound.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "orvutil/formats/avi/avi_streams.h"

namespace {

constexpr uint32_t kMaxFrames = 48;
constexpr size_t kSoundBlock = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const orv::fuzz::MemoryFile input(data, size);
  if (!input.ok()) return 0;
  std::string error;
  if (auto video = orv::avi::AviVideo::Open(input.name().c_str(), error)) {
    const uint32_t frames = std::min(video->frame_count(), kMaxFrames);
    for (uint32_t i = 0; i < frames; ++i) video->ReadFrame(i);
    if (frames > 2) video->ReadFrame(frames / 2);
    video->ReadFrame(frames);
  }
  if (auto sound = orv::avi::AviSound::Open(input.name().c_str(), 0, error)) {
    std::vector<uint8_t> block(kSoundBlock);
    for (uint64_t at = 0; at < sound->total_bytes() && at < (1u << 20);) {
      const size_t got = sound->Read(at, block.data(), block.size());
      if (got == 0) break;
      at += got;
    }
  }
  return 0;
}
