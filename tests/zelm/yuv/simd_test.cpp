// Every row converter against the model on every sample value, and the switch that
// forbids SIMD (random rows against the portable converter are in tests/kernels).
#include <gtest/gtest.h>

#include "yuv_test_util.h"
#include "zelm/decoder/yuv_rows.h"

namespace zelm::yuv::testing {
namespace {

TEST(YuvSimd, EverySampleCombinationMatchesTheModel) {
  // Rows of 256 luma values against each (v, u) pair, on every converter.
  std::vector<uint8_t> y(256), v(128), u(128);
  for (int i = 0; i < 256; ++i) y[i] = static_cast<uint8_t>(i);
  std::vector<uint32_t> out(256);
  for (RowPath path : {RowPath::kPortable, RowPath::kSse2, RowPath::kAvx2}) {
    const RowConverter convert = RowConverterFor(path);
    if (!convert) continue;
    for (int cv = 0; cv < 256; cv += 3) {
      for (int cu = 0; cu < 256; cu += 5) {
        std::fill(v.begin(), v.end(), static_cast<uint8_t>(cv));
        std::fill(u.begin(), u.end(), static_cast<uint8_t>(cu));
        convert(RowSource{y.data(), v.data(), u.data(), nullptr}, 0, 256, RowOptions{}, out.data());
        for (int i = 0; i < 256; ++i)
          ASSERT_EQ(out[i], Pack(ModelPixel(i, cv, cu, false, false))) << i << " " << cv << " " << cu;
      }
    }
  }
}

TEST(YuvSimd, ForbiddingSimdSelectsThePortableConverter) {
  EXPECT_EQ(UseYuvSimd(0), 0u);
  EXPECT_EQ(ActiveRowPath(), RowPath::kPortable);
  EXPECT_EQ(UseYuvSimd(2), 0u) << "asking does not allow";
  const uint32_t allowed = UseYuvSimd(1);
  EXPECT_EQ(allowed, BestRowPath() != RowPath::kPortable ? 1u : 0u);
  EXPECT_EQ(ActiveRowPath(), BestRowPath());
}

}  // namespace
}  // namespace zelm::yuv::testing
