// Any bytes as a QuickTime movie: draw its frames forwards and once backwards, and
// read its first sound track.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "orvutil/formats/quicktime/qt_sound.h"
#include "orvutil/formats/quicktime/qt_video.h"

namespace {

// Together with the 1 << 20 position limit on the sound loop, this bounds the work of one input
// whose headers claim huge counts.
constexpr uint32_t kMaxFrames = 48;
constexpr size_t kSoundFrames = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Both readers open the input by a name that refers to its descriptor, so it must stay alive
  // until they are done.
  const orv::fuzz::MemoryFile input(data, size);
  if (!input.ok()) return 0;
  std::string error;
  if (auto video = orv::qt::QtVideo::Open(input.name().c_str(), error)) {
    // Rows are rounded up to four bytes: 15 pixels at 24 bits take 45 bytes, giving a pitch of 48.
    const uint32_t pitch = (video->width() * video->depth() / 8 + 3) & ~3u;
    std::vector<uint8_t> rows(static_cast<size_t>(pitch) * video->height());
    const uint32_t frames = std::min(video->frame_count(), kMaxFrames);
    for (uint32_t i = 0; i < frames; ++i) {
      video->Render(i, rows.data(), pitch);
      video->FrameDataSize(i);
    }
    // Going back to frame 0 after the forward pass makes the decoder step backwards; the next call
    // passes an index beyond the last frame.
    video->Render(0, rows.data(), pitch);
    video->Render(video->frame_count() + 5, rows.data(), pitch);
  }
  if (auto sound = orv::qt::QtSound::Open(input.name().c_str(), 0, error)) {
    std::vector<uint8_t> block(kSoundFrames * sound->output_frame_bytes());
    // The position moves by the frames actually read, and a read of zero ends the loop, which
    // would otherwise never advance.
    for (uint64_t at = 0; at < sound->total_frames() && at < (1u << 20);) {
      const size_t got = sound->Read(at, block.data(), kSoundFrames);
      if (got == 0) break;
      at += got;
    }
  }
  return 0;
}
