// The conversion tables and single pixels against the formulas computed directly.
#include <gtest/gtest.h>

#include "yuv_test_util.h"
#include "zelm/decoder/yuv_rows.h"
#include "zelm/decoder/yuv_tables.h"

namespace zelm::yuv::testing {
namespace {

TEST(YuvTables, MatchTheFormulasForEverySample) {
  const Tables &t = kTables;
  for (int i = 0; i < 256; ++i) {
    const int yc = i < 16 ? 16 : i > 235 ? 235 : i;
    EXPECT_EQ(t.luma[i], Trunc(38154.0 * (yc - 16) / 32768.0)) << i;
    EXPECT_EQ(t.cr_red[i], Trunc(52299.0 * (i - 128) / 32768.0)) << i;
    EXPECT_EQ(t.cr_green[i], Trunc(26639.0 * (128 - i) / 32768.0)) << i;
    EXPECT_EQ(t.cb_green[i], Trunc(12837.0 * (128 - i) / 32768.0)) << i;
    EXPECT_EQ(t.cb_blue[i], Trunc(66101.0 * (i - 128) / 32768.0)) << i;
    EXPECT_EQ(t.grey[i], i <= 16 ? 0 : i >= 235 ? 255 : Trunc(255.0 * (i - 16) / 219.0)) << i;
  }
  // Truncation toward zero, not flooring: the negative side is not one lower.
  EXPECT_EQ(t.cr_red[127], -1);
  EXPECT_EQ(t.cb_blue[0], -258);
  EXPECT_EQ(t.cb_blue[255], 256);
  for (int s = -kClampOffset; s < kClampSize - kClampOffset; ++s) EXPECT_EQ(t.Clamp(s), Clamp255(s)) << s;
}

struct PixelCase {
  uint8_t y, u, v;  // v is the first chrominance plane, u the second
  bool swap, grey;
  uint32_t expected;
};

// Every converter on one row of eight copies of the pixel (so the SIMD groups run too).
TEST(YuvPixels, KnownColoursOnEveryConverter) {
  const PixelCase cases[] = {
      {16, 128, 128, false, false, 0x000000},     // black
      {235, 128, 128, false, false, 0xFEFEFE},    // white is 254: Y'(235) = 254
      {81, 90, 240, false, false, 0xFD0000},      // saturated red, green and blue clamped from -2 and -1
      {81, 90, 240, true, false, 0x0000FD},       // the older revisions' exchange
      {255, 128, 128, false, false, 0xFEFEFE},    // luma above 235 counts as 235
      {0, 128, 128, false, false, 0x000000},      // and below 16 as 16
      {235, 7, 9, false, true, 0xFFFFFF},         // grey ignores the chrominance
      {16, 7, 9, false, true, 0x000000},
      {125, 7, 9, false, true, 0x7E7E7E},         // 255 * 109 / 219 = 126.9
  };
  for (const PixelCase &c : cases) {
    const uint32_t model = Pack(ModelPixel(c.y, c.v, c.u, c.swap, c.grey));
    EXPECT_EQ(model, c.expected) << int(c.y);
    std::vector<uint8_t> y(64, c.y), v(32, c.v), u(32, c.u);
    for (RowPath path : {RowPath::kPortable, RowPath::kSse2, RowPath::kAvx2}) {
      const RowConverter convert = RowConverterFor(path);
      if (!convert) continue;
      std::vector<uint32_t> out(64, 0xDEADBEEF);
      RowSource src{y.data(), v.data(), u.data(), nullptr};
      convert(src, 0, 64, RowOptions{c.swap, c.grey, false}, out.data());
      for (uint32_t px : out) ASSERT_EQ(px, model) << int(c.y) << " path " << int(path);
    }
  }
}

}  // namespace
}  // namespace zelm::yuv::testing
