#include "zelm/encoder/motion_search.h"

#include <algorithm>

namespace zelm::encoder {

Motion SearchMotion(const PlaneView &source, const PlaneView &reference, uint32_t x, uint32_t y,
                    const SadKernels &sad) {
  const uint8_t *block = source.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
  Motion best{0, 0, sad.sad(block, source.pitch, reference.At(static_cast<int32_t>(x), static_cast<int32_t>(y)),
                            reference.pitch)};
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  const int32_t y0 = std::max(-kMaxOffset, -iy);
  const int32_t y1 = std::min(kMaxOffset, static_cast<int32_t>(reference.height) - 8 - iy);
  const int32_t x0 = std::max(-kMaxOffset, -ix);
  const int32_t x1 = std::min(kMaxOffset, static_cast<int32_t>(reference.width) - 8 - ix);
  // Eight offsets at a time where a kernel does them at once and their rows can be read
  // 16 bytes wide; the rest one by one, each SAD given up once it passes the best. Both
  // find the first offset of the smallest SAD.
  if (best.sad == 0) return best;
  const uint8_t *const end = reference.At(0, static_cast<int32_t>(reference.height));
  for (int32_t dy = y0; dy <= y1; ++dy) {
    int32_t dx = x0;
    if (sad.row_of_8) {
      for (; dx + 7 <= x1 && reference.At(ix + dx + 16, iy + dy + 7) <= end; dx += 8) {
        uint16_t s[8];
        sad.row_of_8(block, source.pitch, reference.At(ix + dx, iy + dy), reference.pitch, s);
        for (int32_t i = 0; i < 8; ++i)
          if (s[i] < best.sad) best = {dx + i, dy, s[i]};
        if (best.sad == 0) return best;
      }
    }
    for (; dx <= x1; ++dx) {
      const uint32_t s = sad.bounded(block, source.pitch, reference.At(ix + dx, iy + dy), reference.pitch, best.sad);
      if (s < best.sad) {
        best = {dx, dy, s};
        if (s == 0) return best;
      }
    }
  }
  return best;
}

}  // namespace zelm::encoder
