// A plane of 8-bit samples as the analysis sees it: padded to whole blocks.
#pragma once

#include <cstdint>

namespace zelm::encoder {

struct PlaneView {
  const uint8_t *pixels;
  int32_t pitch;
  uint32_t width, height;  // multiples of 8
  const uint8_t *At(int32_t x, int32_t y) const { return pixels + static_cast<intptr_t>(y) * pitch + x; }
};

// The planes of a frame, in the order they are analysed and written.
enum class PlaneKind : uint8_t { kY, kCr, kCb, kAlpha };
inline constexpr uint32_t kPlaneKinds = 4;

}  // namespace zelm::encoder
