// Any bytes as a compressed-video file, opened from a descriptor of an in-memory file:
// decode, convert and play the sound of every frame, then jump back to the start.
// The last input byte picks the open flags (alpha, grey, a scaling override).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelm/decoder/reader.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace {

// Keeps one input's work bounded.
constexpr uint64_t kMaxPixels = 1u << 18;
constexpr uint32_t kMaxFrames = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size >= zelm::kHeaderBytes &&
      static_cast<uint64_t>(zelm::LoadLe32(data + 20)) * zelm::LoadLe32(data + 24) > kMaxPixels)
    return 0;
  const int fd = memfd_create("movie", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  lseek(fd, 0, SEEK_SET);
  const uint8_t knobs = size ? data[size - 1] : 0;
  uint32_t flags = CV_OPEN_HANDLE | CV_OPEN_FOREGROUND | ((knobs & 7u) << 28);
  if (knobs & 0x08) flags |= CV_OPEN_ALPHA;
  if (knobs & 0x10) flags |= CV_OPEN_GREY;
  CVReader *r = CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), flags);
  if (r) {
    std::vector<uint32_t> picture(static_cast<size_t>(r->width) * r->height);
    CVTrack *t = r->track_count ? CVTrackOpen(r, (knobs >> 5) % r->track_count) : nullptr;
    std::vector<uint8_t> sound(t && t->buffer_size < (1u << 22) ? t->buffer_size : 0);
    const uint32_t frames = r->frame_count < kMaxFrames ? r->frame_count + 1 : kMaxFrames;
    for (uint32_t k = 0; k < frames; ++k) {
      CVDecodeFrame(r);
      CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(r->width * 4), r->height, 0, 0,
                     k == 0 ? 0x80000005u : 3u);
      if (!sound.empty()) CVTrackDecode(t, sound.data());
      CVNextFrame(r);
    }
    CVGoto(r, 1);
    CVDecodeFrame(r);
    CVTrackClose(t);
    CVClose(r);
  }
  close(fd);
  return 0;
}
