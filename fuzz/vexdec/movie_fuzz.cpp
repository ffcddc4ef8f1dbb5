// Any bytes as a palette-video movie image: open, attach an 8-bit target, decode and
// advance through every record and once round, then walk the changed rectangles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexdec/state.h"
#include "vexor.h"

namespace {

// Keeps one input's work bounded.
constexpr uint64_t kMaxPixels = 1u << 20;
constexpr uint32_t kMaxFrames = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // exact size: overreads are caught
  bool simd = size > 0 && (data[size - 1] & 1);
  VexUseMMX(simd ? 1 : 0);
  Vex *v = vexor::OpenMovie(reinterpret_cast<const char *>(image.data()), VEX_OPEN_MEMORY, -1, image.size());
  if (!v) return 0;
  uint64_t pixels = static_cast<uint64_t>(v->Header.Width) * v->Header.Height;
  std::vector<uint8_t> target;
  if (pixels > 0 && pixels <= kMaxPixels) {
    target.resize(static_cast<size_t>(pixels));
    VexToBuffer(v, 0, 0, static_cast<int32_t>(v->Header.Width), v->Header.Height, target.data(), 0);
  }
  uint32_t frames = v->Header.FrameCount + 2;
  if (frames > kMaxFrames) frames = kMaxFrames;
  for (uint32_t i = 0; i < frames; ++i) {
    VexDecodeFrame(v);
    while (VexNextRect(v, 0)) {
    }
    VexAdvance(v);
  }
  VexClose(v);
  return 0;
}
