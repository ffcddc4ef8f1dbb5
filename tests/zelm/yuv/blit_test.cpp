// The exported blitters: where each scaling mode puts every pixel of an odd-sized
// rectangle at an odd place, colour options, alpha, and SIMD against portable.
#include <gtest/gtest.h>

#include "yuv_test_util.h"
#include "zelm/decoder/yuv_rows.h"
#include "zelmdec.h"

namespace zelm::yuv::testing {
namespace {

constexpr uint32_t kSentinel = 0xA5A5A5A5;

// Destination rows and columns per source row and pixel, as the modes are defined.
struct ModeModel {
  uint32_t mode;
  uint32_t columns;     // destination pixels per source pixel
  uint32_t rows;        // destination rows written per source row
  uint32_t row_step;    // destination rows per source row
  bool even_rows_only;
};
constexpr ModeModel kModes[] = {
    {0, 1, 1, 1, false}, {1, 1, 2, 2, false}, {2, 1, 1, 2, false}, {3, 2, 1, 1, false},
    {4, 2, 2, 2, false}, {5, 2, 1, 2, false}, {6, 1, 1, 1, true},  {7, 1, 1, 1, false},
};

struct Canvas {
  uint32_t width, height;
  std::vector<uint32_t> pixels;
  Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kSentinel) {}
  int32_t Pitch() const { return static_cast<int32_t>(width * 4); }
  uint32_t &At(uint32_t x, uint32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// What the canvas holds after converting (sx, sy, w, h) to (dx, dy) in the mode.
Canvas Expected(const TestPlanes &planes, const ModeModel &m, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h,
                uint32_t dx, uint32_t dy, uint32_t flags, bool alpha, Canvas canvas) {
  for (uint32_t i = 0; i < h; ++i) {
    if (m.even_rows_only && (i & 1)) continue;
    for (uint32_t k = 0; k < m.rows; ++k)
      for (uint32_t j = 0; j < w; ++j)
        for (uint32_t c = 0; c < m.columns; ++c)
          canvas.At(dx + j * m.columns + c, dy + i * m.row_step + k) =
              planes.Expected(sx + j, sy + i, flags & YUV_SWAP_RED_BLUE, flags & YUV_GREY, alpha);
  }
  return canvas;
}

TEST(YuvBlit, EachScalingModePlacesOddRectanglesExactly) {
  TestPlanes planes(45, 27, 3);
  struct Rect {
    uint32_t sx, sy, w, h;
  };
  // Odd and even starts (an odd first row converts alone with chrominance row (y-1)/2),
  // odd sizes, and widths past one SIMD group.
  const Rect rects[] = {{0, 0, 45, 27}, {1, 1, 33, 17}, {3, 2, 7, 5}, {2, 5, 1, 1}, {5, 3, 40, 24}};
  for (const ModeModel &m : kModes) {
    for (const Rect &r : rects) {
      for (uint32_t colour : {0u, YUV_SWAP_RED_BLUE, YUV_GREY}) {
        for (bool alpha : {false, true}) {
          const uint32_t dx = 3, dy = 1;
          Canvas canvas(dx + r.w * 2 + 2, dy + r.h * 2 + 3);
          const Canvas want = Expected(planes, m, r.sx, r.sy, r.w, r.h, dx, dy, colour, alpha, canvas);
          const uint32_t flags = (m.mode << YUV_SCALE_MODE_SHIFT) | colour;
          if (alpha) {
            YUV_blit_32abpp(canvas.pixels.data(), dx, dy, canvas.Pitch(), planes.Y(), r.sx, r.sy, r.w, r.h,
                            planes.pitch, planes.rows, planes.alpha.data(), flags);
          } else {
            YUV_blit_32bpp(canvas.pixels.data(), dx, dy, canvas.Pitch(), planes.Y(), r.sx, r.sy, r.w, r.h,
                           planes.pitch, planes.rows, flags);
          }
          ASSERT_EQ(canvas.pixels, want.pixels) << "mode " << m.mode << " rect " << r.sx << "," << r.sy << " " << r.w
                                         << "x" << r.h << " colour " << colour << " alpha " << alpha;
        }
      }
    }
  }
}

TEST(YuvBlit, OddPlaneHeightReadsNoChromaRowPastThePlanes) {
  // Exactly the planes' bytes: Y 34 x 5, then two chrominance planes of 17 x 2.
  constexpr uint32_t kPitch = 34, kRows = 5;
  std::vector<uint8_t> planes(kPitch * kRows + 2 * (kPitch / 2) * (kRows / 2));
  for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<uint8_t>(i * 37);
  Canvas canvas(kPitch, kRows);
  YUV_blit_32bpp(canvas.pixels.data(), 0, 0, canvas.Pitch(), planes.data(), 0, 0, kPitch, kRows, kPitch, kRows, 0);
  const uint8_t *cr = planes.data() + kPitch * kRows, *cb = cr + (kPitch / 2) * (kRows / 2);
  for (uint32_t x = 0; x < kPitch; ++x) {
    const Rgb want = ModelPixel(planes[4 * kPitch + x], cr[kPitch / 2 + x / 2], cb[kPitch / 2 + x / 2], false, false);
    ASSERT_EQ(canvas.At(x, 4), Pack(want)) << x;  // the last row shares the last chrominance row
  }
}

TEST(YuvBlit, RedBlueExchangeSwapsOnlyRedAndBlue) {
  TestPlanes planes(37, 9, 11);
  Canvas normal(37, 9), swapped(37, 9);
  YUV_init(3);
  YUV_blit_32bpp(normal.pixels.data(), 0, 0, normal.Pitch(), planes.Y(), 0, 0, 37, 9, planes.pitch, planes.rows, 0);
  YUV_blit_32bpp(swapped.pixels.data(), 0, 0, swapped.Pitch(), planes.Y(), 0, 0, 37, 9, planes.pitch, planes.rows,
                 YUV_SWAP_RED_BLUE | YUV_REDO_MODE_SETUP);
  for (size_t i = 0; i < normal.pixels.size(); ++i) {
    const uint32_t p = normal.pixels[i];
    ASSERT_EQ(swapped.pixels[i], (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16)) << i;
  }
}

TEST(YuvBlit, EveryConverterAndBottomUpPitchGiveTheSameRows) {
  TestPlanes planes(131, 21, 5);
  for (uint32_t mode = 0; mode < 8; ++mode) {
    const uint32_t flags = mode << YUV_SCALE_MODE_SHIFT;
    Canvas portable(262, 42);
    UseYuvSimd(0);
    YUV_blit_32abpp(portable.pixels.data(), 0, 0, portable.Pitch(), planes.Y(), 0, 0, 131, 21, planes.pitch,
                    planes.rows, planes.alpha.data(), flags);
    for (RowPath path : {RowPath::kPortable, RowPath::kSse2, RowPath::kAvx2}) {
      if (!RowConverterFor(path)) continue;
      LimitRowPath(path);
      Canvas down(262, 42), up(262, 42);
      YUV_blit_32abpp(down.pixels.data(), 0, 0, down.Pitch(), planes.Y(), 0, 0, 131, 21, planes.pitch, planes.rows,
                      planes.alpha.data(), flags);
      // Rows upward from the last one of the canvas.
      YUV_blit_32abpp(&up.At(0, 41), 0, 0, -up.Pitch(), planes.Y(), 0, 0, 131, 21, planes.pitch, planes.rows,
                      planes.alpha.data(), flags);
      ASSERT_EQ(down.pixels, portable.pixels) << "mode " << mode << " path " << int(path);
      for (uint32_t y = 0; y < 42; ++y)
        for (uint32_t x = 0; x < 262; ++x) ASSERT_EQ(up.At(x, 41 - y), down.At(x, y)) << mode << " " << x << "," << y;
    }
    UseYuvSimd(1);
  }
}

}  // namespace
}  // namespace zelm::yuv::testing
