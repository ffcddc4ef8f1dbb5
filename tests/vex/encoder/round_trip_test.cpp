// Movies written by the encoder and read back by the decoder: lossless coding gives
// back every frame exactly in every format and line mode, with and without the ring
// frame; lossy coding keeps within its tolerance and gets smaller as it grows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "vexenc_test_util.h"

namespace vexenc::testing {
namespace {

struct Case {
  const char *name;
  Format format;
  bool ring;
  LineMode lines;
  uint32_t width, height, frames;
};

class LosslessRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(LosslessRoundTrip, DecodesEveryFrameExactly) {
  const Case c = GetParam();
  const auto movie = MakeMovie(c.width, c.height, c.frames);
  Options o;
  o.format = c.format;
  o.ring_frame = c.ring;
  o.line_mode = c.lines;
  o.frame_rate = -3337;
  const std::string dir = orv::test::TempDir(), path = dir + "/m.vxr";
  ASSERT_EQ(Encode(movie, c.width, c.height, o, path), "");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"m.vxr"});

  // Playing order: every frame, then (ring) the ring frame and frame 1 again, or
  // (no ring) frame 0 again decoded from scratch.
  const uint32_t records = c.frames + 2;
  const Decoded d = DecodeFile(path, records, VEX_OPEN_NORMAL_LINES);
  ASSERT_EQ(d.frames.size(), records);
  const uint32_t w = (c.width + 3) / 4 * 4, h = (c.height + 3) / 4 * 4;
  EXPECT_EQ(d.header.Width, w);
  EXPECT_EQ(d.header.Height, h);
  EXPECT_EQ(d.header.FrameCount, c.frames);
  EXPECT_EQ(d.header.FrameRate, -3337);
  EXPECT_EQ(std::memcmp(d.header.Magic, c.format == Format::kVxr4 ? "VXR4" : "VXR2", 4), 0);
  const uint32_t flags = (c.ring ? 1u : 0u) | (c.lines == LineMode::kInterlaced ? 2u : 0u) |
                         (c.lines == LineMode::kDoubled ? 4u : 0u);
  EXPECT_EQ(d.header.Flags, flags);

  for (uint32_t i = 0; i < records; ++i) {
    const uint32_t shown = i < c.frames ? i : (i - c.frames) % c.frames;
    const Picture &src = movie[shown];
    EXPECT_EQ(d.palettes[i], ShownPalette(src.palette)) << "record " << i;
    // The source picture, with padding by repetition of the last column and row.
    bool same = true;
    for (uint32_t y = 0; y < h && same; ++y) {
      for (uint32_t x = 0; x < w && same; ++x) {
        const uint8_t want = src.pixels[std::min(y, c.height - 1) * c.width + std::min(x, c.width - 1)];
        same = d.frames[i][y * w + x] == want;
        EXPECT_TRUE(same) << "record " << i << " pixel " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Movies, LosslessRoundTrip,
    ::testing::Values(Case{"Vxr4", Format::kVxr4, false, LineMode::kNormal, 96, 64, 6},
                      Case{"Vxr2", Format::kVxr2, false, LineMode::kNormal, 96, 64, 6},
                      Case{"Vxr4Ring", Format::kVxr4, true, LineMode::kNormal, 96, 64, 6},
                      Case{"Vxr2Ring", Format::kVxr2, true, LineMode::kNormal, 96, 64, 5},
                      Case{"OneFrameRing", Format::kVxr4, true, LineMode::kNormal, 32, 16, 1},
                      Case{"Interlaced", Format::kVxr4, false, LineMode::kInterlaced, 64, 32, 4},
                      Case{"Doubled", Format::kVxr2, true, LineMode::kDoubled, 64, 32, 4},
                      Case{"PaddedOddSize", Format::kVxr4, false, LineMode::kNormal, 61, 30, 4},
                      Case{"TinyPadded", Format::kVxr4, true, LineMode::kNormal, 1, 1, 3},
                      Case{"LongRuns", Format::kVxr4, false, LineMode::kNormal, 1024, 64, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// A player looping without a ring frame decodes frame 0 over the last frame's
// picture: frame 0 must draw its colour-0 areas too, not keep them from the black
// picture the decoder starts with.
TEST(FirstFrame, DrawsEveryBlockSoALoopShowsItAgain) {
  const uint32_t w = 64, h = 48;
  std::vector<Picture> movie(2);
  movie[0].palette = movie[1].palette = RampPalette();
  movie[0].pixels.assign(w * h, 0);
  for (uint32_t i = 0; i < w * h; ++i) {
    if ((i % w) >= w / 2) movie[0].pixels[i] = static_cast<uint8_t>(i % 7 + 1);
  }
  movie[1].pixels.assign(w * h, 9);
  for (int q : {0, 8}) {
    Options o;
    o.quality = q;
    const std::string path = orv::test::TempDir() + "/m.vxr";
    ASSERT_EQ(Encode(movie, w, h, o, path), "");
    const Decoded d = DecodeFile(path, 3);  // frame 0, frame 1, frame 0 again
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.frames[2], d.frames[0]) << "quality " << q;
    if (q == 0) {
      EXPECT_EQ(d.frames[0], movie[0].pixels);
    }
  }
}

// The file's own line modes: interlaced movies fill every other line of a target
// twice the height, line-doubled movies every line, each coded row twice.
TEST(LineModes, DecoderShowsCodedRowsAsFlagged) {
  const uint32_t w = 32, h = 16;
  const auto movie = MakeMovie(w, h, 2);
  for (LineMode mode : {LineMode::kInterlaced, LineMode::kDoubled}) {
    Options o;
    o.line_mode = mode;
    const std::string path = orv::test::TempDir() + "/m.vxr";
    ASSERT_EQ(Encode(movie, w, h, o, path), "");
    const Decoded d = DecodeFile(path, 2);
    ASSERT_EQ(d.header.Height, 2 * h);
    for (uint32_t y = 0; y < 2 * h; ++y) {
      const bool coded = mode == LineMode::kDoubled || y % 2 == 0;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t want = coded ? movie[1].pixels[(y / 2) * w + x] : 0;
        ASSERT_EQ(d.frames[1][y * w + x], want) << "line " << y;
      }
    }
  }
}

// Error of every decoded pixel against its source, per colour component, with the
// colours the decoder shows.
int WorstError(const Decoded &d, const std::vector<Picture> &movie, uint32_t w) {
  int worst = 0;
  for (size_t f = 0; f < movie.size(); ++f) {
    const Palette shown = ShownPalette(movie[f].palette);
    for (size_t i = 0; i < movie[f].pixels.size(); ++i) {
      const uint32_t got = d.frames[f][(i / w) * w + i % w], want = movie[f].pixels[i];
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(shown[3 * got + k] - shown[3 * want + k]));
    }
  }
  return worst;
}

TEST(Lossy, StaysWithinTheLargestErrorAndShrinksAsItRises) {
  const uint32_t w = 128, h = 64, frames = 8;
  const auto movie = MakeMovie(w, h, frames, 5);
  uint64_t previous = UINT64_MAX;
  for (Format format : {Format::kVxr4, Format::kVxr2}) {
    previous = UINT64_MAX;
    for (int q : {0, 4, 8, 16, 40, 100}) {
      Options o;
      o.format = format;
      o.max_error = q;
      o.ring_frame = true;
      const std::string path = orv::test::TempDir() + "/m.vxr";
      ASSERT_EQ(Encode(movie, w, h, o, path), "");
      const uint64_t size = std::filesystem::file_size(path);
      const Decoded d = DecodeFile(path, frames + 2);
      ASSERT_EQ(d.frames.size(), frames + 2u);
      EXPECT_LE(WorstError(d, movie, w), q) << "quality " << q;
      EXPECT_LT(size, previous) << "quality " << q;
      previous = size;
      // The ring frame lands exactly on the first frame as decoded, so the loop
      // continues with the second frame as it was first shown.
      EXPECT_EQ(d.frames[frames], d.frames[0]) << "quality " << q;
      EXPECT_EQ(d.frames[frames + 1], d.frames[1]) << "quality " << q;
    }
  }
}

}  // namespace
}  // namespace vexenc::testing

namespace vexenc::testing {
namespace {

// PSNR (RGB, the colours the decoder shows) of the decoded frames against the source.
double Psnr(const Decoded &d, const std::vector<Picture> &movie, uint32_t w) {
  double sum = 0;
  size_t n = 0;
  for (size_t f = 0; f < movie.size(); ++f) {
    const Palette shown = ShownPalette(movie[f].palette);
    for (size_t i = 0; i < movie[f].pixels.size(); ++i) {
      const uint32_t got = d.frames[f][(i / w) * w + i % w], want = movie[f].pixels[i];
      for (int k = 0; k < 3; ++k) {
        const double e = shown[3 * got + k] - shown[3 * want + k];
        sum += e * e;
        ++n;
      }
    }
  }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

// The quality as a rate-distortion weight: each step up gives a smaller movie for a
// lower PSNR, and a bound given with it still holds.
TEST(RateDistortion, SizeFallsAndLossGrowsWithQuality) {
  const uint32_t w = 128, h = 64, frames = 6;
  const auto movie = MakeMovie(w, h, frames, 3);
  struct Row {
    int quality;
    double min_psnr;
  } const rows[] = {{0, 99}, {4, 38}, {8, 32}, {16, 26}, {32, 20}};
  for (Format format : {Format::kVxr4, Format::kVxr2}) {
    uint64_t previous_size = UINT64_MAX;
    double previous_psnr = 100;
    for (const Row &r : rows) {
      Options o;
      o.format = format;
      o.quality = r.quality;
      const std::string path = orv::test::TempDir() + "/m.vxr";
      ASSERT_EQ(Encode(movie, w, h, o, path), "");
      const uint64_t size = std::filesystem::file_size(path);
      const double psnr = Psnr(DecodeFile(path, frames), movie, w);
      EXPECT_LT(size, previous_size) << "quality " << r.quality;
      EXPECT_LE(psnr, previous_psnr) << "quality " << r.quality;
      EXPECT_GE(psnr, r.min_psnr) << "quality " << r.quality;
      previous_size = size;
      previous_psnr = psnr;
    }
    Options bounded;
    bounded.format = format;
    bounded.quality = 32;
    bounded.max_error = 6;
    const std::string path = orv::test::TempDir() + "/m.vxr";
    ASSERT_EQ(Encode(movie, w, h, bounded, path), "");
    EXPECT_LE(WorstError(DecodeFile(path, frames), movie, w), 6);
  }
}

}  // namespace
}  // namespace vexenc::testing
