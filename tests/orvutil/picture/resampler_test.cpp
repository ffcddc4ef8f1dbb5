// The resampler against a direct evaluation of the kernel sums, the vector paths
// against the portable one, and the sizes it is set up for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "orvutil/picture/axis_weights.h"
#include "orvutil/picture/pipeline.h"
#include "orvutil/picture/resampler.h"

namespace orv::picture {
namespace {

// The standard fixes the mt19937 sequence, so a seed gives the same picture everywhere. All four
// bytes are random, and the fourth is resampled like a colour.
std::vector<uint32_t> RandomPixels(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> pixels(size_t{w} * h);
  for (auto &p : pixels) p = rng();
  return pixels;
}

FrameView View32(const std::vector<uint32_t> &pixels, uint32_t w, uint32_t h) {
  FrameView f;
  f.top = reinterpret_cast<const uint8_t *>(pixels.data());
  f.pitch = static_cast<ptrdiff_t>(w) * 4;
  f.width = w;
  f.height = h;
  f.bits = 32;
  return f;
}

// The whole computation written out plainly: every tap of the kernel, zero ones
// included, over a full intermediate image of doubles.
std::vector<uint32_t> DirectResample(const std::vector<uint32_t> &in, uint32_t w, uint32_t h, uint32_t W,
                                     uint32_t H, Kernel kernel) {
  // of[i] lists the weight and source index of each tap for output sample i.
  struct Taps {
    std::vector<std::vector<std::pair<double, uint32_t>>> of;
  };
  auto axis = [&](uint32_t n, uint32_t m) {
    Taps taps;
    double r = KernelRadius(kernel);
    // Maps the first sample to the first and the last to the last: 17 to 40 gives s = 39 / 16, so
    // output 39 lands on x = 16. A single input would divide by zero and uses m instead. One
    // output from several inputs makes s 0 and x undefined, so this reference is not called with
    // such sizes.
    double s = n == 1 ? m : double(m - 1) / double(n - 1);
    for (uint32_t i = 0; i < m; ++i) {
      double x = i / s;
      bool enlarge = s >= 1;
      // When reducing, the kernel is widened by 1 / s so that inputs between the output positions
      // are not skipped.
      double reach = enlarge ? r : r / s;
      std::vector<std::pair<double, uint32_t>> list;
      double sum = 0;
      for (auto j = (int64_t)std::ceil(x - reach); j <= (int64_t)std::floor(x + reach); ++j) {
        double wt = enlarge ? KernelValue(kernel, x - j) : s * KernelValue(kernel, s * (x - j));
        // Mirrors around the edge sample without repeating it: for n = 5, j = -1 reads 1 and j = 5
        // reads 3. The modulo keeps far taps inside 0 to n - 1 when the reach exceeds the picture,
        // and with n = 1 every tap reads 0.
        uint32_t src = j < 0 ? uint32_t((-j) % n) : j >= n ? n - uint32_t((j - n + 1) % n) - 1 : uint32_t(j);
        list.push_back({wt, src});
        sum += wt;
      }
      // Sampled kernel values need not add up to 1, so they are normalised to keep flat areas at
      // their level.
      for (auto &t : list) t.first /= sum;
      taps.of.push_back(list);
    }
    return taps;
  };
  Taps hx = axis(w, W), vy = axis(h, H);
  // The intermediate image is W by h and stays in doubles, so rounding happens once, at the very
  // end.
  std::vector<double> mid(size_t{W} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t X = 0; X < W; ++X) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (auto [wt, j] : hx.of[X]) sum += wt * double((in[size_t{y} * w + j] >> (8 * c)) & 0xFF);
        mid[(size_t{y} * W + X) * 4 + c] = sum;
      }
    }
  }
  std::vector<uint32_t> out(size_t{W} * H);
  for (uint32_t Y = 0; Y < H; ++Y) {
    for (uint32_t X = 0; X < W; ++X) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (auto [wt, j] : vy.of[Y]) sum += wt * mid[(size_t{j} * W + X) * 4 + c];
        // Both ends are clamped before the cast, as a negative or too large sum would not fit the
        // byte. Adding slightly less than 0.5 sends an exact half down: 100.5 becomes 100.
        uint32_t v = sum <= 0 ? 0 : sum >= 254.5 ? 255 : uint32_t(sum + 0.499999);
        p |= v << (8 * c);
      }
      out[size_t{Y} * W + X] = p;
    }
  }
  return out;
}

struct SizeCase {
  uint32_t w, h, W, H;
  Kernel kernel;
};

class ResamplerAgainstDirectSums : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ResamplerAgainstDirectSums, EveryPathMatchesTheDirectEvaluation) {
  const SizeCase c = GetParam();
  auto in = RandomPixels(c.w, c.h, c.w * 131 + c.H);
  auto expected = DirectResample(in, c.w, c.h, c.W, c.H, c.kernel);
  for (SimdLevel simd : {SimdLevel::kNone, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    // Levels are ordered, so those above the machine's own are skipped and the portable one still
    // runs.
    if (simd > DetectedSimd()) continue;
    Resampler r(c.w, c.h, c.W, c.H, c.kernel);
    // The non-zero fill makes an output pixel that was never written stand out.
    std::vector<uint32_t> out(size_t{c.W} * c.H, 0xDEADBEEF);
    r.Run(View32(in, c.w, c.h), reinterpret_cast<uint8_t *>(out.data()), c.W * 4, simd);
    ASSERT_EQ(out, expected) << "simd level " << int(simd);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResamplerAgainstDirectSums,
                         ::testing::Values(SizeCase{17, 13, 40, 31, Kernel::kCubic},   // enlarge
                                           SizeCase{64, 48, 15, 11, Kernel::kCubic},   // reduce, many taps
                                           SizeCase{33, 20, 33, 7, Kernel::kCubic},    // one axis only
                                           SizeCase{5, 3, 23, 2, Kernel::kCubic},      // mirrored both edges
                                           SizeCase{1, 9, 6, 4, Kernel::kCubic},       // single input column
                                           SizeCase{21, 19, 9, 30, Kernel::kTent},
                                           SizeCase{21, 19, 9, 30, Kernel::kBox},
                                           SizeCase{10, 10, 37, 37, Kernel::kBox}));

TEST(Resampler, TentTwoToThreeAverages) {
  std::vector<uint32_t> in = {0x10203040u, 0x30405060u};
  // Two to three gives s = 2, so the outputs sit at 0, 0.5 and 1, and the middle one is the mean
  // of both inputs: (0x10 + 0x30) / 2 = 0x20.
  Resampler r(2, 1, 3, 1, Kernel::kTent);
  std::vector<uint32_t> out(3);
  r.Run(View32(in, 2, 1), reinterpret_cast<uint8_t *>(out.data()), 12, SimdLevel::kNone);
  EXPECT_EQ(out, (std::vector<uint32_t>{0x10203040u, 0x20304050u, 0x30405060u}));
}

TEST(Resampler, OneOutputSampleReadsTheMiddleAndStaysFinite) {
  std::vector<uint32_t> in(64, 0x00808080u);
  // The usual ratio (1 - 1) / (8 - 1) is 0 and cannot be divided by, so one output needs its own
  // handling. With a flat input, the check is that the weights are finite and add up to 1.
  Resampler r(8, 8, 1, 1, Kernel::kCubic);
  uint32_t out = 0;
  r.Run(View32(in, 8, 8), reinterpret_cast<uint8_t *>(&out), 4, DetectedSimd());
  EXPECT_EQ(out, 0x00808080u);
}

TEST(Resampler, RingOfRowsStaysSmallForLargeReductions) {
  // 4000 rows to 3: a column of taps reaches thousands of rows; the output must still
  // equal the direct sums.
  auto in = RandomPixels(3, 4000, 7);
  auto expected = DirectResample(in, 3, 4000, 2, 3, Kernel::kCubic);
  // Here s is 2 / 3999, so a tap list reaches 1999.5 rows to either side for each unit of kernel
  // radius.
  Resampler r(3, 4000, 2, 3, Kernel::kCubic);
  std::vector<uint32_t> out(6);
  r.Run(View32(in, 3, 4000), reinterpret_cast<uint8_t *>(out.data()), 8, DetectedSimd());
  EXPECT_EQ(out, expected);
}

TEST(AxisWeights, WeightsOfEachOutputSumToOne) {
  for (Kernel k : {Kernel::kCubic, Kernel::kTent, Kernel::kBox}) {
    AxisWeights a = BuildAxisWeights(100, 37, k);
    for (uint32_t i = 0; i < 37; ++i) {
      double sum = 0;
      // The taps of output i run from first[i] up to but excluding first[i + 1], so first needs
      // one entry more than there are outputs.
      for (uint32_t t = a.first[i]; t < a.first[i + 1]; ++t) sum += a.weight[t];
      EXPECT_NEAR(sum, 1.0, 1e-12);
    }
  }
}

struct PlanCase {
  const char *what;
  uint32_t w, h, W, H, soften, mode;
  uint32_t passes, w1, h1;
};

TEST(ResamplePlan, SoftenAndScalingCases) {
  // The low half of soften is horizontal and the high half vertical, each in 1/256 percent: 0x3200
  // is 12800 / 256 = 50 and 0x0C80 is 12.5. The share is taken off the target size, 600 * 0.875 =
  // 525. Halving by the scaling already loses more than 12.5 %, so one pass is enough there.
  const PlanCase cases[] = {
      {"no scaling, no soften", 640, 480, 640, 480, 0, 0, 0, 0, 0},
      {"plain scaling", 640, 480, 320, 240, 0, 0, 1, 320, 240},
      {"50 % both ways on an unscaled frame", 640, 480, 640, 480, 0x32003200, 0, 2, 320, 240},
      {"12.5 % horizontally, already halved by scaling", 640, 480, 320, 480, 0x00000C80, 0, 1, 320, 480},
      {"12.5 % horizontally on a small change", 640, 480, 600, 480, 0x00000C80, 0, 2, 525, 480},
      {"blend only softens vertically by half", 64, 64, 64, 64, 0, 8, 2, 64, 32},
      {"soften beyond 100 % leaves one pixel", 10, 10, 10, 10, 0xFFFF, 0, 2, 1, 10},
  };
  for (const PlanCase &c : cases) {
    ResamplePlan p = PlanResampling(c.w, c.h, c.W, c.H, c.soften, c.mode);
    EXPECT_EQ(p.passes, c.passes) << c.what;
    if (c.passes > 0) {
      EXPECT_EQ(p.width[0], c.w1) << c.what;
      EXPECT_EQ(p.height[0], c.h1) << c.what;
    }
    if (c.passes == 2) {
      EXPECT_EQ(p.width[1], c.W) << c.what;
      EXPECT_EQ(p.height[1], c.H) << c.what;
    }
  }
}

TEST(PicturePipeline, RefusesEmptyAndOversizedFrames) {
  std::vector<uint32_t> in(4, 0);
  PicturePipeline pipeline;
  // Refusal is reported as a null top, which a caller must test before reading rows.
  EXPECT_EQ(pipeline.Process(View32(in, 2, 2), 0, 2, {}).top, nullptr);
  EXPECT_EQ(pipeline.Process(View32(in, 2, 2), 2, kMaxPictureSide + 1, {}).top, nullptr);
  FrameView empty = View32(in, 0, 2);
  EXPECT_EQ(pipeline.Process(empty, 2, 2, {}).top, nullptr);
  FrameView no_palette = View32(in, 2, 2);
  no_palette.bits = 8;
  EXPECT_EQ(pipeline.Process(no_palette, 2, 2, {}).top, nullptr);
}

TEST(PicturePipeline, SoftenedUnscaledFrameKeepsAFlatColour) {
  std::vector<uint32_t> in(size_t{32} * 32, 0x00336699u);
  PicturePipeline pipeline;
  PictureSettings s;
  // Softening by 50 % both ways goes through 16 x 16 and back.
  s.soften = 0x32003200;
  FrameView out = pipeline.Process(View32(in, 32, 32), 32, 32, s);
  ASSERT_NE(out.top, nullptr);
  // A different buffer shows that resampling really ran; the flat colour alone could also come
  // from an untouched frame.
  EXPECT_NE(out.top, reinterpret_cast<const uint8_t *>(in.data()));
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(reinterpret_cast<const uint32_t *>(out.Row(y))[x], 0x00336699u);
  }
}

}  // namespace
}  // namespace orv::picture

namespace orv::picture {
namespace {

TEST(PicturePipeline, VectorAndPortablePathsGiveTheSameFrames) {
  // A 24-bit frame stored bottom-up, through softening, scaling, deinterlacing and all
  // four filters.
  const uint32_t w = 45, h = 31;
  std::mt19937 rng(3);
  std::vector<uint8_t> bytes(size_t{w} * 3 * h);
  for (auto &b : bytes) b = static_cast<uint8_t>(rng());
  FrameView frame{bytes.data() + size_t{w} * 3 * (h - 1), -static_cast<ptrdiff_t>(w) * 3, w, h, 24, nullptr};
  PictureSettings s{0x08000400, 10, 130, 0.7f, 20};
  PicturePipeline vector({Kernel::kCubic, 2 | 8}), portable({Kernel::kCubic, 2 | 8});
  portable.ForcePortable(true);
  FrameView a = vector.Process(frame, 61, 23, s), b = portable.Process(frame, 61, 23, s);
  ASSERT_EQ(a.bits, 32u);
  for (uint32_t y = 0; y < 23; ++y) ASSERT_EQ(std::memcmp(a.Row(y), b.Row(y), 61 * 4), 0) << "row " << y;
  // The rectangle is 50 pixels wide, hence the 150 bytes compared in each 24-bit row.
  FrameView da = vector.ConvertTo24(a, Rect{3, 2, 50, 20}), db = portable.ConvertTo24(b, Rect{3, 2, 50, 20});
  for (uint32_t y = 0; y < 20; ++y) ASSERT_EQ(std::memcmp(da.Row(y), db.Row(y), 150), 0) << "row " << y;
}

TEST(Resampler, LargestSizesStayWithinTheirBuffers) {
  // A full-width row to one pixel and back: every tap list at its longest.
  std::vector<uint32_t> row(kMaxPictureSide, 0x00102030u);
  Resampler down(kMaxPictureSide, 1, 1, 1, Kernel::kCubic);
  uint32_t one = 0;
  down.Run(View32(row, kMaxPictureSide, 1), reinterpret_cast<uint8_t *>(&one), 4, DetectedSimd());
  EXPECT_EQ(one, 0x00102030u);
  // Now the vertical axis: one row is spread over the greatest height, and front and back check
  // both ends of the column.
  Resampler up(1, 1, 1, kMaxPictureSide, Kernel::kTent);
  std::vector<uint32_t> column(kMaxPictureSide);
  up.Run(View32(row, 1, 1), reinterpret_cast<uint8_t *>(column.data()), 4, DetectedSimd());
  EXPECT_EQ(column.front(), 0x00102030u);
  EXPECT_EQ(column.back(), 0x00102030u);
}

}  // namespace
}  // namespace orv::picture
