// The exported QuickTime readers: their records, frame and sound delivery, and a real
// Motion-JPEG movie against libjpeg-turbo's djpeg (each sample cut out of the file
// by its offset and decoded by djpeg gave these checksums of its red, green and blue
// bytes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "orvutil/formats/avi/picture_hash.h"
#include "orvutil/formats/quicktime/mini_mov.h"
#include "orvutil.h"
#include "support/media.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Makes small QuickTime movies in memory, writes them to a temporary directory and opens them
// through the exported calls: QTFile for pictures, QTSFile for sound. Pixel and sample values are
// their own frame numbers, so a wrong position shows up as a wrong value. The fixture gives each
// test its own directory and removes it afterwards. A separate test, outside the fixture, plays a
// real movie from the media cache and compares hashes of decoded frames.
class QtApi : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { fs::remove_all(dir_); }
  // The name is fixed, so a second call within one test would replace the first movie.
  std::string Write(const std::vector<uint8_t> &bytes) {
    const std::string path = dir_ + "/m.mov";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::string dir_;
};

// Four 2 x 1 frames whose red byte is the frame number; 8000 Hz 16-bit mono sound of
// 4000 frames counting up.
std::vector<uint8_t> Movie(bool with_video = true) {
  std::vector<MiniTrack> tracks;
  if (with_video) {
    MiniTrack video{"vide", VideoEntry("raw ", 2, 1, 24), {}};
    // Two pixels of three bytes, red first; only red is set.
    for (uint8_t f = 0; f < 4; ++f) video.chunks.push_back({f, 0, 0, f, 0, 0});
    video.time_scale = 600;
    // Four frames of 75 units at 600 per second last half a second, as long as 4000 sound frames
    // at 8000 Hz.
    video.sample_delta = 75;  // half a second at 600
    tracks.push_back(video);
  }
  MiniTrack sound{"soun", SoundEntry("twos", 1, 16, 8000), {}};
  std::vector<uint8_t> samples;
  // High byte first, the order of "twos" sound.
  for (uint32_t i = 0; i < 4000; ++i) samples.insert(samples.end(), {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
  // Cut at byte 3000, that is after sound frame 1500, so reading it all has to cross from one
  // chunk to the next.
  sound.chunks = {std::vector<uint8_t>(samples.begin(), samples.begin() + 3000),
                  std::vector<uint8_t>(samples.begin() + 3000, samples.end())};
  sound.time_scale = 8000;
  sound.frame_bytes = 2;
  tracks.push_back(sound);
  return BuildMov(1000, 500, tracks).bytes;  // half a second
}

TEST_F(QtApi, FrameReaderFillsItsRecordAndStepsThroughFrames) {
  QTFile *file = QTFileOpen(Write(Movie()).c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->width, 2u);
  EXPECT_EQ(file->height, 1u);
  EXPECT_EQ(file->depth, 32u);
  EXPECT_EQ(file->pitch, 8u);
  EXPECT_EQ(file->frame_count, 4u);
  // Frame rate as an unreduced fraction: 4 frames * time scale 1000 over duration 500, or 8 frames
  // a second.
  EXPECT_EQ(file->rate_numerator, 4000u);
  EXPECT_EQ(file->rate_denominator, 500u);
  EXPECT_EQ(file->has_sound, 1u);
  for (uint32_t f = 0; f < 4; ++f) {
    EXPECT_EQ(QTFileGet(file), 0u);
    // Output pixels are four bytes with blue first, so red is byte 2.
    EXPECT_EQ(file->frame_buffer[2], f) << f;
    // The 6 stored bytes of the picture plus an equal share of the 8000 sound bytes: 6 + 2000 =
    // 2006.
    EXPECT_EQ(file->frame_data_size, 6u + 8000u / 4);
  }
  EXPECT_EQ(file->frame_number, 4u);
  QTFileGoto(file, 2);
  QTFileGet(file);
  EXPECT_EQ(file->frame_buffer[2], 2);
  // The start of the frame just delivered, in milliseconds: 2 * 75 / 600 s = 250.
  EXPECT_EQ(file->current_time, 250);
  QTFileClose(file);
  // Closing null must be accepted.
  QTFileClose(nullptr);
}

TEST_F(QtApi, PalettisedFramesComeWithTheirPalette) {
  // The stored rows are packed, 3 bytes each; the delivered ones are padded to the pitch of 4 with
  // zeros.
  MiniTrack video{"vide", VideoEntry("raw ", 3, 2, 8, {0x102030, 0x405060}), {{0, 1, 1, 1, 0, 0}}};
  QTFile *file = QTFileOpen(Write(BuildMov(600, 40, {video}).bytes).c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->depth, 8u);
  EXPECT_EQ(file->pitch, 4u);
  EXPECT_EQ(file->has_sound, 0u);
  QTFileGet(file);
  EXPECT_EQ(std::vector<uint8_t>(file->frame_buffer, file->frame_buffer + 8), (std::vector<uint8_t>{0, 1, 1, 0, 1, 0, 0, 0}));
  // Entries come as blue, green, red, 0, so 0x102030 turns into 30 20 10 00; entries the movie
  // does not define are zero.
  EXPECT_EQ(std::vector<uint8_t>(file->palette, file->palette + 12),
            (std::vector<uint8_t>{0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0, 0, 0, 0, 0}));
  QTFileClose(file);
}

TEST_F(QtApi, SoundReaderDeliversPcmAndMovesByTime) {
  const std::string path = Write(Movie());
  QTSFile *file = QTSFileOpen(path.c_str(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->rate, 8000u);
  EXPECT_EQ(file->bits, 16u);
  EXPECT_EQ(file->channels, 1u);
  EXPECT_EQ(file->bytes_per_frame, 2u);
  EXPECT_EQ(file->total_bytes, 8000u);
  EXPECT_EQ(file->video_frame_count, 4u);
  // Read below in requests of 999 bytes, an odd number that does not match the 2-byte sound
  // frames. The pieces must still join up to all 8000 bytes, and a result of 0 marks the end.
  std::vector<int16_t> all(4000);
  uint32_t got = 0;
  while (uint32_t n = QTSFileGet(file, reinterpret_cast<uint8_t *>(all.data()) + got, 999)) got += n;
  EXPECT_EQ(got, 8000u);
  // Equal to its index only if the bytes were swapped to the machine's order and none was lost or
  // repeated.
  EXPECT_EQ(all[1234], 1234);
  EXPECT_EQ(all[3999], 3999);
  // 250 ms * 8000 Hz = 2000, which lies in the second chunk (frames 1500 to 3999).
  QTSFileGoto(file, 250);  // 2000 frames in
  EXPECT_EQ(file->current_time, 250);
  EXPECT_EQ(file->time_left, 250);
  int16_t one = 0;
  EXPECT_EQ(QTSFileGet(file, &one, 2), 2u);
  EXPECT_EQ(one, 2000);
  QTSFileClose(file);

  QTSFile *first = QTSFileOpen(path.c_str(), 1);  // 1 is the same track as 0
  ASSERT_NE(first, nullptr);
  QTSFileClose(first);
  // The movie has one sound track, so number 2 is past the last.
  EXPECT_EQ(QTSFileOpen(path.c_str(), 2), nullptr);
}

// The picture reader refuses a movie without video, while the sound reader opens it and reports 0
// video frames.
TEST_F(QtApi, SoundOnlyMovieHasNoFramesButHasSound) {
  const std::string path = Write(Movie(false));
  EXPECT_EQ(QTFileOpen(path.c_str()), nullptr);
  QTSFile *file = QTSFileOpen(path.c_str(), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->video_frame_count, 0u);
  QTSFileClose(file);
}

TEST_F(QtApi, ShutdownLeavesLaterOpensWorking) {
  const std::string path = Write(Movie());
  // Called before this test has opened anything, and twice in a row further down; neither may
  // upset a later open.
  ORVQTShutdown();
  QTFile *file = QTFileOpen(path.c_str());
  EXPECT_NE(file, nullptr);
  QTFileClose(file);
  ORVQTShutdown();
  ORVQTShutdown();
  EXPECT_EQ(QTFileOpen((dir_ + "/missing.mov").c_str()), nullptr);
}

constexpr const char *kPackage = "pd-extendedview";
constexpr const char *kDiver = "usr/share/doc/pd-extendedview/media/diver.mov";

TEST(QtRealFile, MotionJpegMovieMatchesDjpegAndItsMp3SoundIsRefused) {
  const std::string path = MediaFile(kPackage, kDiver);
  if (path.empty()) GTEST_SKIP() << kPackage << " is not in the media cache (scripts/fetch-media)";
  QTFile *file = QTFileOpen(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->width, 640u);
  EXPECT_EQ(file->height, 480u);
  EXPECT_EQ(file->depth, 32u);
  EXPECT_EQ(file->frame_count, 351u);
  // Same fraction as above: time scale 25 * 351 frames over a duration of 351, or 25 a second.
  EXPECT_EQ(file->rate_numerator, 25u * 351);
  EXPECT_EQ(file->rate_denominator, 351u);
  EXPECT_EQ(file->has_sound, 1u);
  struct {
    uint32_t frame;
    uint64_t hash;
  } const expected[] = {{0, 0xa111def0c8972dacull}, {175, 0x6411b5dede01e9c1ull}, {350, 0x09eeb18c2b51923bull}};
  // First, middle and last frame, each reached by a jump, so positioning is tested along with
  // decoding.
  for (const auto &e : expected) {
    QTFileGoto(file, e.frame);
    QTFileGet(file);
    const auto *pixels = reinterpret_cast<const uint32_t *>(file->frame_buffer);
    // At 32 bits a row is 640 * 4 bytes with no padding, so the picture can be hashed as one run
    // of pixels.
    EXPECT_EQ(RgbHash({pixels, 640u * 480u}), e.hash) << e.frame;
  }
  QTFileClose(file);
  // has_sound is 1 all the same: it tells that a sound track exists, not that it can be opened.
  EXPECT_EQ(QTSFileOpen(path.c_str(), 0), nullptr);
}

}  // namespace
}  // namespace orv::test
