// The reader's copy of a decoded picture into a caller's 32-bit buffer.
#pragma once

#include <cstdint>

namespace zelm {

struct YuvPlanes {
  const uint8_t *y, *cr, *cb, *alpha;
  int32_t y_pitch, c_pitch;
  uint32_t width, height; /* coded size */
};

// Converts the whole picture, enlarged by the scaling mode (0..7), to the buffer at
// column x and row y. pitch < 0 means the buffer is bottom-up: its first row in memory
// is the picture's last of dst_height rows. with_alpha puts the alpha plane into the
// fourth byte when the planes have one (else 0). Nothing is written outside dst_height
// rows of |pitch| bytes: the picture is cut at the buffer's edges.
void ConvertToRgb32(const YuvPlanes &planes, uint32_t scaling_mode, uint32_t video_flags, bool with_alpha, void *dst,
                    int32_t pitch, uint32_t dst_height, uint32_t x, uint32_t y);

}  // namespace zelm
