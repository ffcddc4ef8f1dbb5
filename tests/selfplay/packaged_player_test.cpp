// A player packaged by vexpack, run as its own program: it finds its movie in its own
// file, takes switches from its area and from its command line, then shows the closing
// movie; a reference to no movie stops it with the error. Each run with the closing
// movie lasts its 2.2 seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "sample_movies.h"
#include "selfplay/child_process.h"
#include "support/media.h"
#include "vexpack/pack.h"

namespace {

using orv::test::ChildResult;

class PackagedPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orv::test::TempDir();
    movie_ = dir_ + "/own.vxr";
    orv::test::WriteBytes(movie_, vexor::testing::WriteMovie(vexor::testing::RandomMovie(11, 32, 16, 3, true)));
    player_ = dir_ + "/selfplaying";
  }
  ChildResult Pack(const std::string &switches) {
    return orv::test::RunChild(orv::test::ProgramPath("vexpack"), {"--switches", switches, movie_, player_});
  }
  ChildResult Start(const std::vector<std::string> &arguments) {
    return orv::test::RunChild(player_, arguments,
                               {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ORV_MESSAGE_BOXES=stderr"});
  }
  std::string dir_, movie_, player_;
};

TEST_F(PackagedPlayerTest, PlaysItsOwnMovieWithItsSwitchesAndThoseItIsStartedWith) {
  ASSERT_EQ(Pack("/S /F /J").exit_code, 0);
  struct Case {
    std::vector<std::string> arguments;
    const char *frames_played;  // from the summary, which leaves out the closing movie
  } cases[] = {
      {{}, "Total frames played: 3\n"},
      {{"/L2"}, "Total frames played: 6\n"},
  };
  for (const Case &c : cases) {
    ChildResult r = Start(c.arguments);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("Vexor Summary"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.frames_played), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
  }
}

TEST_F(PackagedPlayerTest, AnOffsetBeyondItsMovieShowsTheErrorAndPlaysNothing) {
  ASSERT_EQ(Pack("/S").exit_code, 0);
  // Point the string area one byte past the movie's start.
  std::vector<uint8_t> program = orv::test::ReadBytes(player_);
  std::string error;
  auto places = vexpack::FindAreas(program, error);
  ASSERT_TRUE(places) << error;
  std::string wrong = ":";
  wrong += std::to_string(program.size() - orv::test::ReadBytes(movie_).size() + 1);
  std::copy(wrong.begin(), wrong.end(), program.begin() + static_cast<ptrdiff_t>(places->string_area));
  orv::test::WriteBytes(player_, program);
  ChildResult r = Start({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("VexPlay\nError opening file: " + wrong + ".\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Vexor Summary"), std::string::npos) << r.err;
}

// vexpack takes a compressed-video movie too, and the packaged player plays it with
// its sound.
TEST_F(PackagedPlayerTest, PlaysAPackedCompressedVideoMovie) {
  zelm::testing::MovieSpec spec;
  spec.width = 32;
  spec.height = 16;
  movie_ = dir_ + "/own.zlm";
  orv::test::WriteBytes(movie_, zelm::testing::MovieWithSound(5, spec, 4, 11025));
  ASSERT_EQ(Pack("/S /J").exit_code, 0);
  ChildResult r = Start({"/L2"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("Total frames played: 8\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

}  // namespace
