// Any bytes as a palette-video movie: open, attach a target, decode and advance
// through every record and once round, walking the changed rectangles; then seek and
// read the tracks' sound as the utility library does.
//
// The last input byte picks the decoding path, pixel format, line mode and a colour
// remap. The byte before it picks the audio tracks to open (bits 0-6, played by the
// default clock back end, so no device is needed) and, with bit 7, opening through a
// file descriptor with the smallest ring, so that the ring path runs on movies too big
// to preload; then a few input bytes go before the movie in the file, so that its
// start is not on a 4096-byte boundary.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vex/decoder/state.h"
#include "vexor.h"

namespace {

// Keeps one input's work bounded.
constexpr uint64_t kMaxPixels = 1u << 18;
constexpr uint32_t kMaxFrames = 64;
constexpr int32_t kSmallestRing = 8192;

// The movie in a memory file, `lead` zero bytes in, positioned at the movie.
int MemoryFile(const std::vector<uint8_t> &movie, uint32_t lead) {
  int fd = memfd_create("movie", 0);
  if (fd < 0) return -1;
  std::vector<uint8_t> bytes(lead, 0);
  bytes.insert(bytes.end(), movie.begin(), movie.end());
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, lead, SEEK_SET) != static_cast<off_t>(lead)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads the loaded frame's sound of the lowest opened track into buffers of exactly
// the sizes callers give: two seconds of the track, and a small one.
void ReadTrackData(Vex *v, uint32_t tracks) {
  for (int k = 0; k < vexor::kTrackCount; ++k) {
    if (!(tracks & VEX_OPEN_TRACK(k))) continue;
    const uint32_t info = v->Header.TrackInfo[k];
    const uint64_t two_seconds = 2 * vexor::HeaderBytesPerSecond(info);
    if (two_seconds > 0 && two_seconds <= (1u << 24)) {
      std::vector<uint8_t> buffer(static_cast<size_t>(two_seconds));
      VexGetTrackData(v, buffer.data(), tracks);
    }
    std::vector<uint8_t> small(37);
    VexGetTrackDataBounded(v, static_cast<uint32_t>(k), small.data(), static_cast<uint32_t>(small.size()));
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t knobs = data[size - 1];
  const uint8_t sound = data[size - 2];
  std::vector<uint8_t> image(data, data + size);  // exact size: overreads are caught
  VexUseMMX(knobs & 1);
  static constexpr uint32_t kLineModes[4] = {0, VEX_OPEN_INTERLACED, VEX_OPEN_DOUBLED, VEX_OPEN_NORMAL_LINES};
  static constexpr uint32_t kFormats[4] = {0, 0, VEX_TARGET_555, VEX_TARGET_565};
  const uint32_t tracks = static_cast<uint32_t>(sound & 0x7F) << 13;
  uint32_t flags = kLineModes[(knobs >> 1) & 3] | tracks;
  const uint32_t format = kFormats[(knobs >> 3) & 3] | ((knobs >> 5) & 1);
  Vex *v = nullptr;
  int fd = -1;
  if (sound & 0x80) {
    fd = MemoryFile(image, (knobs & 0x7) * 1000u);
    if (fd < 0) return 0;
    flags |= VEX_OPEN_FILE_HANDLE;
    v = VexOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), flags, kSmallestRing);
  } else {
    v = vexor::OpenMovie(reinterpret_cast<const char *>(image.data()), flags | VEX_OPEN_MEMORY, -1, image.size());
  }
  if (!v) {
    if (fd >= 0) close(fd);
    return 0;
  }
  const uint32_t bpp = format & VEX_TARGET_555 ? 2 : 1;
  const uint64_t pixels = static_cast<uint64_t>(v->Header.Width) * v->Header.Height;
  std::vector<uint8_t> target;
  if (pixels > 0 && pixels <= kMaxPixels) {
    target.resize(static_cast<size_t>(pixels) * bpp);
    VexToBuffer(v, 0, 0, static_cast<int32_t>(v->Header.Width * bpp), v->Header.Height, target.data(), format);
  }
  if (knobs & 0x40) {
    uint8_t grey[256 * 3];
    for (int i = 0; i < 256; ++i) grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    VexRemapColors(v, grey, 256, 0, knobs & 0x80 ? 7 : 999);
  }
  const uint32_t opened = v->OpenFlags & (0x7Fu << 13);
  uint32_t frames = v->Header.FrameCount + 2;
  if (frames > kMaxFrames) frames = kMaxFrames;
  for (uint32_t i = 0; i < frames; ++i) {
    VexWait(v);
    VexDecodeFrame(v);
    while (VexNextRect(v, i % 3)) {
    }
    if (i == 1 && opened) {
      // A pause and a resume, at this frame or (odd knobs) after a step.
      VexSetSound(v, 0);
      if (knobs & 0x80) VexAdvance(v);
      VexSetSound(v, 1);
    }
    VexAdvance(v);
  }
  // Seeking, as the utility library's readers do, and reading the sound there.
  const uint32_t goto_frames[] = {0, 2, data[0], v->Header.FrameCount, v->Header.FrameCount + 1};
  for (uint32_t frame : goto_frames) {
    VexGoto(v, frame);
    VexDecodeFrame(v);
    ReadTrackData(v, opened);
  }
  VexClose(v);
  if (fd >= 0) close(fd);
  return 0;
}
