// Converting a rectangle of Y, Cr, Cb (and alpha) planes into 32-bit pixels with the
// movie's scaling mode: pixel doubling, line doubling and interlaced rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelm::yuv {

// Conversion flags (the movie's video flags use the same bits).
constexpr uint32_t kScaleModeShift = 28;
constexpr uint32_t kScaleModeMask = 0x70000000u;
constexpr uint32_t kSwapRedBlueFlag = 0x10000u;  // revisions "ZLMf" and "ZLMg"
constexpr uint32_t kGreyFlag = 0x20000u;
constexpr uint32_t kRedoModeSetupFlag = 0x40000u;  // nothing is cached per mode here; accepted

// How one source row and pixel reach the destination in each scaling mode.
struct ModeGeometry {
  uint32_t width_scale;     // 2: each pixel twice side by side
  uint32_t row_step;        // destination rows per source row
  bool repeat_row;          // the second of those rows is a copy (else left as it is)
  bool even_rows_only;      // odd source rows are not converted
};

constexpr ModeGeometry GeometryOf(uint32_t mode) {
  switch (mode & 7) {
    case 1: return {1, 2, true, false};
    case 2: return {1, 2, false, false};
    case 3: return {2, 1, false, false};
    case 4: return {2, 2, true, false};
    case 5: return {2, 2, false, false};
    case 6: return {1, 1, false, true};
    default: return {1, 1, false, false};
  }
}

// The planes; cr is the first chrominance plane, cb the second, both with half the
// luma's rows and columns. alpha may be null.
struct Planes {
  const uint8_t *y = nullptr;
  const uint8_t *cr = nullptr;
  const uint8_t *cb = nullptr;
  const uint8_t *alpha = nullptr;
  size_t y_pitch = 0;  // also the alpha plane's
  size_t c_pitch = 0;
  // Rows of each chrominance plane, when known: the last luma row of an odd-height
  // plane then shares the last chrominance row instead of reading past it.
  size_t c_rows = 0;
};

// A rectangle in luma pixels.
struct Rect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Converts `source` of the planes to dst (its first pixel), rows `pitch` bytes apart
// (negative: upward), as the flags say. Writes alpha into the fourth byte when
// planes.alpha is set, else 0.
void Blit(const Planes &planes, const Rect &source, uint8_t *dst, ptrdiff_t pitch, uint32_t flags);

}  // namespace zelm::yuv
