// Conversion of the visible part of a frame to 24 bits with gradient pre-dithering.
//
// Smooth gradients (a small but non-zero spread of colour around a pixel) are
// dithered to multiples of 16 with an ordered pattern before palette mapping, so that
// the 6-bit lookup that follows shows bands less; edges and flat areas stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/picture/frame.h"
#include "orvutil/picture/simd.h"

namespace orv::picture {

// The spread test works on pixels packed as red << 20 | green << 10 | blue: each 8-bit
// component sits in a 10-bit lane with two guard bits, so a lane-wise maximum or
// minimum of two pixels costs one subtraction.
inline constexpr uint32_t PackLanes(uint32_t pixel32) {
  return ((pixel32 >> 16) & 0xFF) << 20 | ((pixel32 >> 8) & 0xFF) << 10 | (pixel32 & 0xFF);
}
// The summed spread of a pixel's 3 x 3 neighbourhood that counts as a gradient.
inline constexpr uint32_t kGradientSpreadAbove = 4;
inline constexpr uint32_t kGradientSpreadBelow = 16;

class GradientDither {
 public:
  // frame: 8 bits (through its palette), 16, 24 or 32 bits; visible must lie inside it.
  // The result is 24-bit (blue, green, red), visible.width x visible.height, owned by
  // this object until the next call.
  FrameView Convert(const FrameView &frame, Rect visible, SimdLevel simd);

 private:
  std::vector<uint8_t> out_;
  std::vector<uint32_t> rows_[3];     // widened source rows
  std::vector<uint32_t> lanes_[3];    // the same, packed into lanes
  std::vector<uint32_t> column_max_;  // lane-wise over the three rows, per column
  std::vector<uint32_t> column_min_;
};

}  // namespace orv::picture
