// Any bytes as a palette-video movie image: open, attach a target, decode and advance
// through every record and once round, walking the changed rectangles. The last
// input byte picks the decoding path, pixel format, line mode and a colour remap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vex/decoder/state.h"
#include "vexor.h"

namespace {

// Keeps one input's work bounded.
constexpr uint64_t kMaxPixels = 1u << 20;
constexpr uint32_t kMaxFrames = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // exact size: overreads are caught
  const uint8_t knobs = size > 0 ? data[size - 1] : 0;
  VexUseMMX(knobs & 1);
  static constexpr uint32_t kLineModes[4] = {0, VEX_OPEN_INTERLACED, VEX_OPEN_DOUBLED, VEX_OPEN_NORMAL_LINES};
  static constexpr uint32_t kFormats[4] = {0, 0, VEX_TARGET_555, VEX_TARGET_565};
  const uint32_t flags = VEX_OPEN_MEMORY | kLineModes[(knobs >> 1) & 3];
  const uint32_t format = kFormats[(knobs >> 3) & 3] | ((knobs >> 5) & 1);
  Vex *v = vexor::OpenMovie(reinterpret_cast<const char *>(image.data()), flags, -1, image.size());
  if (!v) return 0;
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
  uint32_t frames = v->Header.FrameCount + 2;
  if (frames > kMaxFrames) frames = kMaxFrames;
  for (uint32_t i = 0; i < frames; ++i) {
    VexDecodeFrame(v);
    while (VexNextRect(v, i % 3)) {
    }
    VexAdvance(v);
  }
  VexClose(v);
  return 0;
}
