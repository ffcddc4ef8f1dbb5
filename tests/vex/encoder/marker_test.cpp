// The decoder needs one 16-bit value that no tree stores. Movies whose values cover
// every one together are coded around a value; a movie whose full tree alone needs
// them all is refused with a message that says so.
#include <gtest/gtest.h>

#include "vexenc_test_util.h"

namespace vexenc::testing {
namespace {

constexpr uint32_t kSide = 256;  // 4096 blocks a frame
constexpr uint32_t kBlocksPerRow = kSide / 4;

void PutBlock(Picture &pic, uint32_t block, const std::array<uint8_t, 16> &pixels) {
  const uint32_t bx = block % kBlocksPerRow * 4, by = block / kBlocksPerRow * 4;
  for (int k = 0; k < 16; ++k) pic.pixels[(by + k / 4) * kSide + bx + k % 4] = pixels[k];
}

// Two-colour blocks with every mask from 1 to 0xFFFE (a block's pixels take the
// higher colour where its mask has a bit), colours repeating over a few blocks so
// that the trees get cache leaves (stored as 0), and one full block holding the pixel
// pairs 0xFFFF and 0x0000: together the trees use every value.
std::vector<Picture> EveryValueMovie() {
  std::vector<Picture> movie;
  uint32_t mask = 1;
  while (mask < 0xFFFF) {
    Picture pic;
    pic.palette = RampPalette();
    pic.pixels.assign(kSide * kSide, 0);
    for (uint32_t b = 0; b < kBlocksPerRow * kBlocksPerRow; ++b) {
      std::array<uint8_t, 16> px{};
      if (mask < 0xFFFF) {
        const auto lo = static_cast<uint8_t>((mask / 4) % 200), hi = static_cast<uint8_t>(lo + 1 + (mask / 4) % 50);
        for (int k = 0; k < 16; ++k) px[k] = (mask >> k) & 1 ? hi : lo;
        ++mask;
      } else {
        px = {0, 0, 255, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      }
      PutBlock(pic, b, px);
    }
    movie.push_back(std::move(pic));
  }
  return movie;
}

TEST(Marker, MovieUsingEveryValueStillOpens) {
  const auto movie = EveryValueMovie();
  for (Format format : {Format::kVxr4, Format::kVxr2}) {
    Options o;
    o.format = format;
    const std::string path = orv::test::TempDir() + "/every.vxr";
    ASSERT_EQ(Encode(movie, kSide, kSide, o, path), "");
    const Decoded d = DecodeFile(path, static_cast<uint32_t>(movie.size()));
    ASSERT_EQ(d.frames.size(), movie.size()) << "the decoder refused the movie";
    for (size_t f = 0; f < movie.size(); ++f) EXPECT_EQ(d.frames[f], movie[f].pixels) << "frame " << f;
  }
}

// Full blocks ("VXR2": every pixel) whose pixel pairs run through every value but
// `skip`, 8192 blocks over two frames.
std::vector<Picture> FullPairMovie(int skip) {
  std::vector<Picture> movie(2);
  uint32_t value = 0;
  for (Picture &pic : movie) {
    pic.palette = RampPalette();
    pic.pixels.assign(kSide * kSide, 0);
    for (uint32_t b = 0; b < kBlocksPerRow * kBlocksPerRow; ++b) {
      std::array<uint8_t, 16> px{};
      for (int pair = 0; pair < 8; ++pair, ++value) {
        if (static_cast<int>(value & 0xFFFF) == skip) ++value;
        px[2 * pair] = static_cast<uint8_t>(value & 0xFF);
        px[2 * pair + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
      }
      PutBlock(pic, b, px);
    }
  }
  return movie;
}

// The full tree lacks one value only, and the type tree holds it (a solid run of two
// blocks of colour 5): the run is split into runs of one block.
TEST(Marker, RunsSplitAroundTheFreeValue) {
  constexpr uint32_t kSolid = 3, kTwoBlocks = 1, kColour = 5;
  constexpr int kFree = kSolid | kTwoBlocks << 2 | kColour << 8;
  auto movie = FullPairMovie(kFree);
  Picture pic;
  pic.palette = RampPalette();
  pic.pixels.assign(kSide * kSide, 9);
  std::array<uint8_t, 16> five{};
  five.fill(kColour);
  for (uint32_t b : {10u, 11u, 500u, 501u}) PutBlock(pic, b, five);
  movie.push_back(pic);
  Options o;
  o.format = Format::kVxr2;
  const std::string path = orv::test::TempDir() + "/runs.vxr";
  ASSERT_EQ(Encode(movie, kSide, kSide, o, path), "");
  const Decoded d = DecodeFile(path, static_cast<uint32_t>(movie.size()));
  ASSERT_EQ(d.frames.size(), movie.size()) << "the decoder refused the movie";
  for (size_t f = 0; f < movie.size(); ++f) EXPECT_EQ(d.frames[f], movie[f].pixels) << "frame " << f;
}

TEST(Marker, FullTreeNeedingEveryValueIsRefused) {
  const auto movie = FullPairMovie(-1);
  Options o;
  o.format = Format::kVxr2;
  const std::string dir = orv::test::TempDir();
  EXPECT_EQ(Encode(movie, kSide, kSide, o, dir + "/full.vxr"),
            "the movie cannot be coded: its full tree needs every 16-bit value, and the format must keep one free");
  EXPECT_TRUE(Names(dir).empty());
}

}  // namespace
}  // namespace vexenc::testing
