// The embedding examples, run as programs on SDL's dummy drivers: each shows every
// frame of its movie and queues the whole of its sound track.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "sample_movies.h"
#include "selfplay/child_process.h"
#include "sound_chunks.h"
#include "support/media.h"
#include "zelmdec.h"

namespace {

using orv::test::ChildResult;

const std::vector<std::string> kDummyDrivers = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

std::string Example(const char *name) { return std::string(ORV_EXAMPLES_DIR) + "/" + name; }

// "frames N sound-bytes M" from the example's output.
std::pair<unsigned long long, unsigned long long> Counts(const ChildResult &r) {
  unsigned long long frames = 0, bytes = 0;
  EXPECT_EQ(std::sscanf(r.out.c_str(), "frames %llu sound-bytes %llu", &frames, &bytes), 2) << r.out << r.err;
  return {frames, bytes};
}

TEST(Examples, PaletteVideoMovieWithItsSound) {
  vexor::testing::TrackFormat f;
  f.rate = 22050;
  f.wide = true;
  f.coding = vexor::testing::Coding::kDpcm;
  // Twelve frames at 50 ms.
  vexor::testing::SoundMovie sm = vexor::testing::MakeSoundMovie(f, 12, 50);
  const std::string path = orv::test::TempDir() + "/movie.vxr";
  orv::test::WriteBytes(path, vexor::testing::WriteMovie(sm.movie));
  ChildResult r = orv::test::RunChild(Example("play_vexor"), {path}, kDummyDrivers);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto [frames, bytes] = Counts(r);
  EXPECT_EQ(frames, 12u);
  EXPECT_EQ(bytes, sm.decoded.size());
}

TEST(Examples, CompressedVideoMovieWithItsSound) {
  zelm::testing::MovieSpec spec;
  spec.width = 48;
  spec.height = 32;
  spec.rate_num = 25;
  const std::string path = orv::test::TempDir() + "/movie.zlm";
  ASSERT_TRUE(zelm::testing::WriteFile(path, zelm::testing::MovieWithSound(4, spec, 10, 22050)));
  // The track as the reader decodes it.
  uint64_t decoded = 0;
  std::vector<uint8_t> frame(1 << 20);
  CVReader *reader = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  ASSERT_NE(reader, nullptr);
  CVTrack *track = CVTrackOpen(reader, 0);
  for (uint32_t k = 0; k < reader->frame_count; ++k, CVNextFrame(reader)) decoded += CVTrackDecode(track, frame.data());
  CVTrackClose(track);
  CVClose(reader);

  ChildResult r = orv::test::RunChild(Example("play_zelm"), {path}, kDummyDrivers);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto [frames, bytes] = Counts(r);
  EXPECT_EQ(frames, 10u);
  EXPECT_EQ(bytes, decoded);
}

}  // namespace
