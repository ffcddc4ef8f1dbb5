// The reader's way into the YUV to 32-bit conversion.
#pragma once

#include <cstdint>

namespace zelm {

struct YuvPlanes {
  const uint8_t *y, *cr, *cb, *alpha;  // cr and cb lie right behind y; alpha may be null
  int32_t y_pitch, c_pitch;
  uint32_t width, height;  // the frame's size as coded in the file
};

// Converts the whole frame into dst at pixel (x, y), enlarged by the scaling mode
// (0..7). video_flags carries the red/blue exchange (0x10000), grey (0x20000) and a
// request to redo the per-mode set-up (0x40000). A negative pitch is a bottom-up
// buffer of dst_height rows whose first row is the last in memory. Rows and columns
// that fall outside the destination are not written. with_alpha puts the alpha plane
// into bits 24-31 (else 0).
void ConvertToRgb32(const YuvPlanes &planes, uint32_t scaling_mode, uint32_t video_flags, bool with_alpha, void *dst,
                    int32_t pitch, uint32_t dst_height, uint32_t x, uint32_t y);

}  // namespace zelm
