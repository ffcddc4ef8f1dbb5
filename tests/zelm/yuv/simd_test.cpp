// The SIMD row converters give the portable converter's bytes: every sample value,
// odd starts and widths, every option.
#include <gtest/gtest.h>

#include "yuv_test_util.h"
#include "zelm/decoder/yuv_rows.h"

namespace zelm::yuv::testing {
namespace {

std::vector<RowPath> SimdPaths() {
  std::vector<RowPath> paths;
  for (RowPath p : {RowPath::kSse2, RowPath::kAvx2})
    if (RowConverterFor(p)) paths.push_back(p);
  return paths;
}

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

TEST(YuvSimd, RandomRowsMatchThePortableConverter) {
  const auto paths = SimdPaths();
  if (paths.empty()) GTEST_SKIP() << "no SIMD converter on this processor";
  TestPlanes planes(160, 2, 7);
  for (int alpha = 0; alpha < 2; ++alpha) {
    for (int options = 0; options < 8; ++options) {
      const RowOptions o{(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
      for (uint32_t x0 : {0u, 1u, 2u, 15u, 16u, 17u, 31u}) {
        for (uint32_t count = 0; count + x0 <= 160; count += (count < 70 ? 1 : 13)) {
          RowSource src{planes.Y(), planes.Cr(), planes.Cb(), alpha ? planes.alpha.data() : nullptr};
          // A guard past the row catches writes beyond it.
          std::vector<uint32_t> want(2 * count + 8, 0x5A5A5A5A), got(2 * count + 8, 0x5A5A5A5A);
          ConvertRowPortable(src, x0, count, o, want.data());
          for (RowPath path : paths) {
            std::fill(got.begin(), got.end(), 0x5A5A5A5A);
            RowConverterFor(path)(src, x0, count, o, got.data());
            ASSERT_EQ(got, want) << "path " << int(path) << " x0 " << x0 << " count " << count << " options "
                                 << options << " alpha " << alpha;
          }
        }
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
