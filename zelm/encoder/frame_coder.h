// Coding the planes of one frame: the per-block analysis (run on the worker threads)
// fills the block records, the plane writer turns them into packets and the
// reconstruction, and reference and reconstruction swap for the next frame.
#pragma once

#include <cstdint>

#include "zelm/encoder/encoder_state.h"

namespace zelm::encoder {

// Codes every plane of `slot` into s.packets with `budget` bytes for the frame's video.
// False when a plane cannot be coded.
bool CodeFramePlanes(ZelmMakeHandle *h, const FrameSlot &slot, uint32_t budget);

}  // namespace zelm::encoder
