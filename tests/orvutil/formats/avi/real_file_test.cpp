// A real Motion-JPEG AVI (frames without Huffman tables, 8-bit mono sound) against
// libjpeg-turbo's djpeg: each frame's JPEG data cut out of the file by its offset and
// decoded by djpeg gave these checksums of its red, green and blue bytes.
#include <gtest/gtest.h>

#include "orvutil/formats/avi/picture_hash.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "support/media.h"

namespace orv::test {
namespace {

constexpr const char *kPackage = "kphotoalbum";
constexpr const char *kMovie = "usr/share/kphotoalbum/demo/movie.avi";

struct Expected {
  uint32_t frame;
  uint64_t rgb_hash;
};
constexpr Expected kDjpeg[] = {{0, 0x32b3826e3843cbc1ull}, {34, 0x9cc681e44db7e1ecull}, {67, 0x78b425f0d938e788ull}};

TEST(AviRealFile, MotionJpegFramesMatchDjpeg) {
  const std::string path = MediaFile(kPackage, kMovie);
  if (path.empty()) GTEST_SKIP() << kPackage << " is not in the media cache (scripts/fetch-media)";
  std::string error;
  auto video = avi::AviVideo::Open(path.c_str(), error);
  ASSERT_TRUE(video) << error;
  EXPECT_EQ(video->frame_count(), 68u);
  EXPECT_EQ(video->picture().width, 160u);
  EXPECT_EQ(video->picture().height, 120u);
  EXPECT_EQ(video->info().rate, 1000000u);
  EXPECT_EQ(video->info().scale, 66666u);
  for (const Expected &e : kDjpeg) {  // in order and then backwards
    ASSERT_TRUE(video->ReadFrame(e.frame));
    EXPECT_EQ(RgbHash(video->picture().pixels), e.rgb_hash) << e.frame;
  }
  ASSERT_TRUE(video->ReadFrame(0));
  EXPECT_EQ(RgbHash(video->picture().pixels), kDjpeg[0].rgb_hash);
}

TEST(AviRealFile, SoundIsEightBitMonoPcm) {
  const std::string path = MediaFile(kPackage, kMovie);
  if (path.empty()) GTEST_SKIP() << kPackage << " is not in the media cache (scripts/fetch-media)";
  std::string error;
  auto sound = avi::AviSound::Open(path.c_str(), 0, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->rate(), 11024u);
  EXPECT_EQ(sound->bits(), 8u);
  EXPECT_EQ(sound->channels(), 1u);
  EXPECT_EQ(sound->total_bytes(), sound->info().length);
  std::vector<uint8_t> all(sound->total_bytes());
  EXPECT_EQ(sound->Read(0, all.data(), all.size()), all.size());
}

}  // namespace
}  // namespace orv::test
