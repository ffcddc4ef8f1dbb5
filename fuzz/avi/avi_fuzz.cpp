// Any bytes as an AVI file: open it as video and as sound, decode frames forwards and
// once backwards, and read all its sound. The layer reads files, so each input is
// written to a file of this process first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvutil/formats/avi/avi_streams.h"

namespace {

constexpr uint32_t kMaxFrames = 48;
constexpr size_t kSoundBlock = 4096;

const std::string &InputPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("orv-fuzz-avi-" + std::to_string(getpid()) + ".avi")).string();
  static const bool removed_at_exit = [] { return std::atexit([] { std::remove(path.c_str()); }) == 0; }();
  (void)removed_at_exit;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string error;
  if (auto video = orv::avi::AviVideo::Open(InputPath().c_str(), error)) {
    const uint32_t frames = std::min(video->frame_count(), kMaxFrames);
    for (uint32_t i = 0; i < frames; ++i) video->ReadFrame(i);
    if (frames > 2) video->ReadFrame(frames / 2);
    video->ReadFrame(frames);
  }
  if (auto sound = orv::avi::AviSound::Open(InputPath().c_str(), 0, error)) {
    std::vector<uint8_t> block(kSoundBlock);
    for (uint64_t at = 0; at < sound->total_bytes() && at < (1u << 20);) {
      const size_t got = sound->Read(at, block.data(), block.size());
      if (got == 0) break;
      at += got;
    }
  }
  return 0;
}
