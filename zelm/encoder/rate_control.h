// Rate control of the file: each frame's complexity as it enters the window, the
// video budget of the frame about to be compressed, and its charge afterwards.
#pragma once

#include <cstdint>

#include "zelm/encoder/encoder_state.h"

namespace zelm::encoder {

// The complexity of a frame just put into `slot`, against the frame put before it
// (or, with none left in the window, the reference planes).
void NoteComplexity(EncoderState &s, FrameSlot &slot, const FrameSlot *previous);

// Updates the cost models and returns the budget of the window's oldest frame.
uint32_t OldestFrameBudget(EncoderState &s);

// After the oldest frame is written with `frame_bytes` charged; the window then slides.
void ChargeOldestFrame(EncoderState &s, uint32_t frame_bytes);

}  // namespace zelm::encoder
