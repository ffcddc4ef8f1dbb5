// Frame decoding against the writer's model: every block kind, both full-block
// variants, both decoding paths, every pixel format and line mode.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "vexdec_test_util.h"

namespace vexor::testing {
namespace {

// The seed fixes a movie completely, because RandomMovie draws everything from one mt19937. Adding
// or reordering draws there changes what these cases cover and the hashes pinned below.
struct ModelCase {
  const char *name;
  uint32_t seed, width, height, frames;
  bool vxr4;
};

// The second tuple member is the SimdScope setting, so each case runs once with it off and once
// with it on.
class DecodeMatchesModel : public ::testing::TestWithParam<std::tuple<ModelCase, bool>> {};

TEST_P(DecodeMatchesModel, EveryFrame) {
  auto [c, simd] = GetParam();
  // Takes effect before the movie is opened, and its destructor switches SIMD back on even when an
  // ASSERT leaves the test early.
  SimdScope scope(simd);
  Movie m = RandomMovie(c.seed, c.width, c.height, c.frames, c.vxr4);
  auto image = WriteMovie(m);
  auto expected = RenderFrames(m);
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  // DecodeAll keeps only whole blocks, the same area RenderFrames draws. The 70x45 case is
  // therefore compared as 68x44.
  auto got = DecodeAll(v, m.frames.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "frame " << i;
  VexClose(v);
}

// Sizes are chosen by block count: 400x4 is a single row of 100 blocks, 4x128 has 32 rows of one
// block, and 320x240 has 4800 blocks, enough for a 2048-block run to fit whole.
const ModelCase kModelCases[] = {
    {"vxr2_64x48", 1, 64, 48, 6, false},
    {"vxr4_64x48", 2, 64, 48, 6, true},
    {"odd_size_70x45", 3, 70, 45, 4, true},     // leftover columns and rows are not drawn
    {"one_block_row_wide", 4, 400, 4, 5, false},
    {"tall_narrow", 5, 4, 128, 5, true},
    {"large_runs", 6, 320, 240, 3, false},
};

INSTANTIATE_TEST_SUITE_P(Movies, DecodeMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(kModelCases), ::testing::Bool()),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_simd" : "_portable");
                         });

// The decoded bytes of writer-made movies are pinned.
TEST(DecodeGolden, PinnedHashes) {
  struct Case {
    uint32_t seed;
    bool vxr4;
    uint64_t hash;
  };
  const Case cases[] = {{11, false, 8272660519378058284ull}, {12, true, 18224260652061134947ull}};
  for (const Case &c : cases) {
    Movie m = RandomMovie(c.seed, 96, 64, 5, c.vxr4);
    auto image = WriteMovie(m);
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr);
    uint64_t h = 1469598103934665603ull;
    // Each hash seeds the next, so the order of the frames counts as well as their bytes. The
    // palette goes in last, in the state DecodeAll's final VexAdvance leaves it.
    for (auto &f : DecodeAll(v, m.frames.size())) h = Fnv1a(f.data(), f.size(), h);
    h = Fnv1a(v->Palette, sizeof v->Palette, h);
    VexClose(v);
    EXPECT_EQ(h, c.hash) << "seed " << c.seed;
  }
}

// 16-bit targets, line modes and bottom-up targets all show the model's frame.
struct LayoutCase {
  const char *name;
  uint32_t open_flags;
  uint32_t format;
  bool bottom_up;
};

class OutputLayout : public ::testing::TestWithParam<std::tuple<LayoutCase, bool>> {};

TEST_P(OutputLayout, MatchesModel) {
  auto [c, simd] = GetParam();
  SimdScope scope(simd);
  Movie m = RandomMovie(21, 40, 24, 3, true);
  auto image = WriteMovie(m);
  auto expected = RenderFrames(m);
  Vex *v = OpenImage(image, c.open_flags);
  ASSERT_NE(v, nullptr);
  // VEX_OPEN_NORMAL_LINES serves as a mask here: the output is twice as tall only when some but
  // not all of its bits are set. Neither bit and both bits mean normal lines.
  const bool tall = (c.open_flags & VEX_OPEN_NORMAL_LINES) != 0 && (c.open_flags & VEX_OPEN_NORMAL_LINES) != VEX_OPEN_NORMAL_LINES;
  const bool doubled = (v->OpenFlags & VEX_OPEN_NORMAL_LINES) == VEX_OPEN_DOUBLED;
  ASSERT_EQ(v->Header.Height, tall ? 48u : 24u);
  const uint32_t bpp = c.format ? 2 : 1;
  // The target is larger than the movie and the movie sits off its corner, so a mix-up of pitch
  // with width, or a lost offset, shows as wrong pixels.
  const uint32_t left = 3, top = 2, tw = 50, th = v->Header.Height + 5;
  const uint32_t pitch = tw * bpp;
  // The fill marks lines the decoder leaves alone; a 16-bit read of an untouched pixel gives
  // 0xABAB.
  std::vector<uint8_t> target(static_cast<size_t>(pitch) * th, 0xAB);
  ASSERT_EQ(VexToBuffer(v, left, top, pitch, th, target.data(), c.format | (c.bottom_up ? 1u : 0u)), 1u);
  for (size_t f = 0; f < m.frames.size(); ++f) {
    VexDecodeFrame(v);
    for (uint32_t y = 0; y < v->Header.Height; ++y) {
      uint32_t coded = tall ? y / 2 : y;
      bool written = !tall || doubled || y % 2 == 0;
      uint32_t line = c.bottom_up ? th - top - 1 - y : top + y;
      for (uint32_t x = 0; x < 40; ++x) {
        const uint8_t *px = &target[static_cast<size_t>(line) * pitch + (left + x) * bpp];
        uint32_t got = bpp == 1 ? px[0] : static_cast<uint32_t>(px[0] | px[1] << 8);
        uint32_t want;
        if (!written) {
          want = bpp == 1 ? 0xAB : 0xABAB;
        } else {
          uint8_t idx = expected[f][coded * 40 + x];
          const uint8_t *rgb = &v->Palette[idx * 3];
          // Each component drops its low bits and moves to its field. For rgb 100, 200, 50 the 565
          // value is 12 * 2048 + 50 * 32 + 6 = 26182.
          if (c.format == VEX_TARGET_565) want = (rgb[0] / 8) * 2048 + (rgb[1] / 4) * 32 + rgb[2] / 8;
          else if (c.format == VEX_TARGET_555) want = (rgb[0] / 8) * 1024 + (rgb[1] / 8) * 32 + rgb[2] / 8;
          else want = idx;
        }
        ASSERT_EQ(got, want) << "frame " << f << " x " << x << " y " << y;
      }
    }
    // Comes after the comparison, so that the pixels, the palette and expected[f] all belong to
    // the same record.
    VexAdvance(v);
  }
  VexClose(v);
}

const LayoutCase kLayouts[] = {
    {"normal_8", 0, 0, false},
    {"bottom_up_8", 0, 0, true},
    {"rgb555", 0, VEX_TARGET_555, false},
    {"rgb565_bottom_up", 0, VEX_TARGET_565, true},
    {"doubled_8", VEX_OPEN_DOUBLED, 0, false},
    {"doubled_565", VEX_OPEN_DOUBLED, VEX_TARGET_565, true},
    {"interlaced_8", VEX_OPEN_INTERLACED, 0, false},
    {"interlaced_555", VEX_OPEN_INTERLACED, VEX_TARGET_555, false},
};

INSTANTIATE_TEST_SUITE_P(Targets, OutputLayout,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Bool()),
                         [](const auto &info) {
                           // Test names must be unique within the suite, so the suffix tells the
                           // two runs of a case apart.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_simd" : "_portable");
                         });


}  // namespace
}  // namespace vexor::testing
