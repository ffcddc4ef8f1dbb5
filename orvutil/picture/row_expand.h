// Source rows of any pixel format widened to 32-bit pixels (blue, green, red, fourth).
//
// This is both the first step of resampling and the true-colour output: 16-bit
// components are multiplied by 8, indexed pixels take their palette colour, 24-bit and
// narrower pixels get a fourth byte of 0, and 32-bit pixels keep their fourth byte only
// when asked to.
#pragma once

#include <cstdint>

#include "orvutil/picture/frame.h"
#include "orvutil/picture/simd.h"

namespace orv::picture {

// Widens count pixels of row y of frame, starting at column x, into out.
void ExpandRow(const FrameView &frame, uint32_t y, uint32_t x, uint32_t count, uint32_t *out, bool keep_fourth,
               SimdLevel simd);

// Writes rect of frame as 32-bit pixels to out (out_pitch bytes per row): the
// true-colour output of a frame.
void WriteTrueColour(const FrameView &frame, Rect rect, uint8_t *out, ptrdiff_t out_pitch, bool keep_fourth,
                     SimdLevel simd);

}  // namespace orv::picture
