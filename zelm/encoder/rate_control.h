// Rate control of the file: at each compression of the window the complexity of every
// frame in it and the pool; the video budget of each frame compressed, and its charge
// afterwards; the carry held in bounds once the window has slid.
#pragma once

#include <cstdint>

#include "zelm/encoder/encoder_state.h"

namespace zelm::encoder {

// Before the first frame of a window compression (after its noise gate): each frame's
// complexity against the frame before it, the oldest against the last frame
// compressed (the reference planes: its own planes may be gone from the window), and
// the pool of the window's targets and the carry.
void BeginWindowCompression(EncoderState &s);

// Updates the cost models and returns the budget of the window's oldest frame.
uint32_t OldestFrameBudget(EncoderState &s);

// After the oldest frame is written with `frame_bytes` charged.
void ChargeOldestFrame(EncoderState &s, uint32_t frame_bytes);

// After the frames of a window compression: the carry clamped to the window's total target.
void EndWindowCompression(EncoderState &s);

}  // namespace zelm::encoder
