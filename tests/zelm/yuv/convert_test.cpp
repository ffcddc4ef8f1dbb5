// The reader's copy: placement, bottom-up buffers, the alpha fallback, and pictures
// cut at the buffer's edges instead of written past them.
#include <gtest/gtest.h>

#include "yuv_test_util.h"
#include "zelmdec.h"

namespace zelm::yuv::testing {
namespace {

constexpr uint32_t kSentinel = 0x5A5A5A5A;

TEST(YuvConvert, MatchesTheExportedBlitterAtItsPlace) {
  TestPlanes planes(33, 17, 21);
  for (uint32_t mode = 0; mode < 8; ++mode) {
    // The buffer has room for the doubled picture too: 5 + 66 columns and 3 + 34 rows. Comparing
    // all of it also catches writes outside the picture.
    const uint32_t w = 80, h = 40;
    std::vector<uint32_t> got(w * h, kSentinel), want(w * h, kSentinel);
    // The mode is an argument of its own here but is shifted into the flags below, and the extra
    // bit 0x8000 must not change the result.
    ConvertToRgb32(planes.View(true), mode, YUV_SWAP_RED_BLUE | 0x8000u, true, got.data(), w * 4, h, 5, 3);
    YUV_blit_32abpp(want.data(), 5, 3, w * 4, planes.Y(), 0, 0, 33, 17, planes.pitch, planes.rows,
                    planes.alpha.data(), (mode << YUV_SCALE_MODE_SHIFT) | YUV_SWAP_RED_BLUE);
    ASSERT_EQ(got, want) << "mode " << mode;
  }
}

TEST(YuvConvert, NegativePitchIsBottomUp) {
  TestPlanes planes(19, 11, 4);
  const uint32_t w = 24, h = 30;
  std::vector<uint32_t> down(w * h, kSentinel), up(w * h, kSentinel);
  ConvertToRgb32(planes.View(), 1, 0, false, down.data(), w * 4, h, 2, 4);
  // Both calls pass the start of the memory; the sign of the pitch alone turns the rows over, so
  // row y lies at h - 1 - y, as 4 lies at 25.
  ConvertToRgb32(planes.View(), 1, 0, false, up.data(), -static_cast<int32_t>(w * 4), h, 2, 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(up[(h - 1 - y) * w + x], down[y * w + x]) << x << "," << y;
}

TEST(YuvConvert, AlphaWithoutAPlaneFallsBackToPlain32Bit) {
  TestPlanes planes(9, 4, 8);
  std::vector<uint32_t> a(9 * 4), b(9 * 4);
  ConvertToRgb32(planes.View(false), 0, 0, true, a.data(), 9 * 4, 4, 0, 0);
  ConvertToRgb32(planes.View(true), 0, 0, false, b.data(), 9 * 4, 4, 0, 0);
  EXPECT_EQ(a, b);
  for (uint32_t p : a) ASSERT_EQ(p >> 24, 0u);
  ConvertToRgb32(planes.View(true), 0, 0, true, a.data(), 9 * 4, 4, 0, 0);
  // With the plane present the top byte is its value, checked at column 2 of row 1.
  EXPECT_EQ(a[9 + 2] >> 24, planes.alpha[planes.pitch + 2]);
}

TEST(YuvConvert, GreyNeedsNoChrominancePlanes) {
  TestPlanes planes(10, 6, 9);
  YuvPlanes view = planes.View();
  view.cr = view.cb = nullptr;
  std::vector<uint32_t> out(10 * 6, kSentinel);
  ConvertToRgb32(view, 0, YUV_GREY, false, out.data(), 10 * 4, 6, 0, 0);
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 10; ++x) ASSERT_EQ(out[y * 10 + x], planes.Expected(x, y, false, true, false));
  // Colour without chrominance planes writes nothing rather than reading null.
  std::fill(out.begin(), out.end(), kSentinel);
  ConvertToRgb32(view, 0, 0, false, out.data(), 10 * 4, 6, 0, 0);
  for (uint32_t p : out) ASSERT_EQ(p, kSentinel);
}

TEST(YuvConvert, NeverWritesPastTheBuffer) {
  TestPlanes planes(33, 17, 2);
  struct Case {
    uint32_t mode, w, h, x, y;
  };
  // The 33 x 17 picture is cut in different ways: to 20 x 10 at its own size, by one row where
  // mode 1 makes 34 of 17, to a single pixel at 15,4 of 16 x 5, and entirely where x equals the
  // width.
  const Case cases[] = {{0, 20, 10, 0, 0}, {4, 40, 20, 7, 3}, {1, 33, 33, 0, 0}, {2, 33, 4, 0, 1},
                        {5, 70, 9, 9, 8},  {3, 3, 1, 0, 0},   {6, 16, 5, 15, 4}, {0, 8, 8, 8, 0}};
  for (const Case &c : cases) {
    for (int32_t sign : {1, -1}) {
      // The buffer sits between guard areas of a row each.
      std::vector<uint32_t> mem(static_cast<size_t>(c.w) * (c.h + 2), kSentinel);
      // The first row of mem is a guard, so the buffer starts one row in, for either sign of the
      // pitch.
      ConvertToRgb32(planes.View(true), c.mode, 0, true, mem.data() + c.w, sign * static_cast<int32_t>(c.w * 4), c.h,
                     c.x, c.y);
      for (uint32_t i = 0; i < c.w; ++i) {
        ASSERT_EQ(mem[i], kSentinel) << "mode " << c.mode;
        ASSERT_EQ(mem[mem.size() - 1 - i], kSentinel) << "mode " << c.mode;
      }
      // Rows start where placed: the first written pixel is the picture's first.
      if (c.x < c.w && c.y < c.h) {
        // Bottom-up rows count from the last: y 4 of 5 rows is row 0 in memory.
        const size_t row = sign > 0 ? c.y : c.h - 1 - c.y;
        EXPECT_EQ(mem[c.w + row * c.w + c.x], planes.Expected(0, 0, false, false, true)) << "mode " << c.mode;
      }
    }
  }
}

}  // namespace
}  // namespace zelm::yuv::testing
