// A compressed-video movie's sound on SDL's disk audio driver, which writes what a
// device plays to a file at the real pace: two plays of a looping movie through each
// back end come out whole, gap-free and equal to the decoded track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "player/movie_source.h"
#include "player/sound/sound_output.h"
#include "sample_movies.h"
#include "support/media.h"
#include "vex/decoder/sound_backend.h"
#include "zelmdec.h"

namespace orv::player {
namespace {

bool Contains(const std::string &file, const std::vector<uint8_t> &wanted) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::search(played.begin(), played.end(), wanted.begin(), wanted.end()) != played.end();
}

// The track as the reader decodes it, frame by frame.
std::vector<uint8_t> DecodedTrack(const std::string &path) {
  std::vector<uint8_t> all, frame(1 << 20);
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  if (!r) return all;
  CVSetVideo(r, 0);
  CVTrack *t = CVTrackOpen(r, 0);
  for (uint32_t k = 0; t && k < r->frame_count; ++k) {
    const uint32_t n = CVTrackDecode(t, frame.data());
    all.insert(all.end(), frame.begin(), frame.begin() + n);
    CVNextFrame(r);
  }
  CVTrackClose(t);
  CVClose(r);
  return all;
}

class ZelmDisk : public ::testing::TestWithParam<bool> {};

TEST_P(ZelmDisk, TwoPlaysOfTheTrackComeOutWholeAndGapFree) {
  const std::string dir = test::TempDir();
  const std::string file = dir + "/played.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  zelm::testing::MovieSpec spec;
  spec.rate_num = 15;
  constexpr uint32_t kFrames = 8;
  const std::string path = dir + "/tone.zlm";
  ASSERT_TRUE(zelm::testing::WriteFile(path, zelm::testing::MovieWithSound(3, spec, kFrames, 22050)));
  std::vector<uint8_t> expected = DecodedTrack(path);
  ASSERT_GT(expected.size(), 10000u);
  const std::vector<uint8_t> one = expected;
  expected.insert(expected.end(), one.begin(), one.end());
  {
    Settings settings;
    settings.direct_sound = GetParam();
    sound::SoundOutput output(settings.direct_sound);
    std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, path, 0}, settings, output.back_end());
    ASSERT_TRUE(movie);
    movie->SetRounds(2);
    for (uint32_t i = 0; i < 2 * kFrames; ++i) {
      movie->DecodeFrame();
      if (i + 1 < 2 * kFrames) movie->Advance();
      while (movie->Wait()) platform::SleepMillis(2);
    }
    // Let the device play out what it holds, for at most three seconds.
    const uint64_t end = platform::MonotonicNanos() + 3'000'000'000ull;
    while (platform::MonotonicNanos() < end && !Contains(file, expected)) {
      output.back_end()->Service();
      platform::SleepMillis(20);
    }
    SummaryFigures figures;
    movie->FillSummary(figures);
    EXPECT_EQ(figures.summary.SoundSkips, 0u);
    EXPECT_EQ(figures.summary.FramesPlayed, 2 * kFrames);
  }
  EXPECT_TRUE(Contains(file, expected)) << "two plays of " << expected.size() / 2 << " bytes";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZelmDisk, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Callback" : "Queue"; });

}  // namespace
}  // namespace orv::player
