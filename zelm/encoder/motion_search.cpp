/*
 * Exhaustive block matching: the window is clipped to the reference plane, then each offset is
 * compared until one matches exactly.
 */
#include "zelm/encoder/motion_search.h"

#include <algorithm>

namespace zelm::encoder {

Motion SearchMotion(const PlaneView &source, const PlaneView &reference, uint32_t x, uint32_t y,
                    const SadKernels &sad) {
  const uint8_t *block = source.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
  Motion best{0, 0, sad.sad(block, source.pitch, reference.At(static_cast<int32_t>(x), static_cast<int32_t>(y)),
                            reference.pitch)};
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  // The four limits keep the 8x8 block inside the plane: at x = 8 in a width of 64, dx runs from
  // -8 to min(15, 48) = 15.
  const int32_t y0 = std::max(-kMaxOffset, -iy);
  const int32_t y1 = std::min(kMaxOffset, static_cast<int32_t>(reference.height) - 8 - iy);
  const int32_t x0 = std::max(-kMaxOffset, -ix);
  const int32_t x1 = std::min(kMaxOffset, static_cast<int32_t>(reference.width) - 8 - ix);
  for (int32_t dy = y0; dy <= y1 && best.sad; ++dy) {
    for (int32_t dx = x0; dx <= x1; ++dx) {
      const uint32_t s = sad.bounded(block, source.pitch, reference.At(ix + dx, iy + dy), reference.pitch, best.sad);
      if (s < best.sad) {
        best = {dx, dy, s};
        // Leaves this row only; the outer loop then stops on best.sad being 0.
        if (s == 0) break;
      }
    }
  }
  return best;
}

}  // namespace zelm::encoder
