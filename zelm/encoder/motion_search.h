// The motion search of inter frames: for one 8x8 block, the offset within -15..15 in
// both directions whose reference block (wholly inside the plane) is nearest to the
// source block by SAD.
#pragma once

#include <cstdint>

#include "zelm/encoder/plane_view.h"
#include "zelm/encoder/sad.h"

namespace zelm::encoder {

inline constexpr int32_t kMaxOffset = 15;

struct Motion {
  int32_t dx = 0, dy = 0;
  uint32_t sad = 0;
};

// Offsets are visited with (0, 0) first, then row by row; an offset replaces the best
// only with a strictly smaller SAD, and each SAD is given up as soon as it exceeds the
// best so far.
Motion SearchMotion(const PlaneView &source, const PlaneView &reference, uint32_t x, uint32_t y,
                    const SadKernels &sad);

}  // namespace zelm::encoder
