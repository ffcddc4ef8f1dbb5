// Incoming 32-bit frames into the encoder's planes: luminance and alpha per pixel,
// the two chrominance values per 2x2 square (the last column and row repeat when the
// size is odd), every plane extended to its padded size by repeating its last pixel
// of each row and its last row.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/format/container.h"

namespace zelm::encoder {

struct FramePlanes {
  uint8_t *y, *cr, *cb, *alpha;
};

// The weights (red, green, blue) of the conversion.
inline constexpr std::array<int32_t, 3> kLumaWeights{263, 516, 100};  // / 1024, + 16
inline constexpr int32_t kLumaShift = 10;
inline constexpr int32_t kLumaOffset = 16;
inline constexpr std::array<int32_t, 3> kCrWeights{450, -377, -73};   // sums of four / 4096
inline constexpr std::array<int32_t, 3> kCbWeights{-152, -298, 450};
inline constexpr int32_t kChromaDivisor = 4096;
inline constexpr int32_t kChromaOffset = 128;

// Converts rows of 2x2 squares [first_pair, end_pair) of the frame (pixel rows
// 2 first_pair .. 2 end_pair - 1); pixels start at the top row, rows `pitch` bytes
// apart. Padding rows below the frame are filled by PadPlanes.
void ConvertRows(const uint8_t *pixels, int64_t pitch, uint32_t width, uint32_t height, const PlaneGeometry &g,
                 const FramePlanes &out, uint32_t first_pair, uint32_t end_pair);
// Repeats the last true row of every plane down to the padded height.
void PadPlanes(uint32_t height, const PlaneGeometry &g, const FramePlanes &out);

}  // namespace zelm::encoder
