// VexPly as a new user starts it from a shell, headless: the help and version
// options, names the shell has split, and a terminal signal with quitting disabled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "selfplay/child_process.h"
#include "support/media.h"

namespace {

using orv::test::ChildResult;

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                            "ORV_MESSAGE_BOXES=stderr"};

ChildResult RunPlayer(const std::vector<std::string> &arguments) {
  return orv::test::RunChild(orv::test::ProgramPath("VexPly"), arguments, kHeadless);
}

TEST(PlayerProgram, HelpAndVersionGoToStandardOutput) {
  for (const char *option : {"--help", "-h"}) {
    const ChildResult r = RunPlayer({option});
    EXPECT_EQ(r.exit_code, 0) << option;
    EXPECT_NE(r.out.find("\n  SYNTAX: VexPly <Vex1 Vex2...> [/Switches]\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(r.err, "") << option;
  }
  const ChildResult r = RunPlayer({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("VexPly (orvkit) ", 0), 0u) << r.out;
}

TEST(PlayerProgram, MissingMoviesGiveTheOpenErrorNotTheUsage) {
  const std::string dir = orv::test::TempDir();
  for (const std::string &name : {dir + "/no such movie.vxr", dir + "/missing.vxr", std::string("nosuchdir/movie.vxr")}) {
    const ChildResult r = RunPlayer({name});
    EXPECT_EQ(r.err, "VexPlay\nError opening file: " + name + ".\n") << name;
  }
  std::filesystem::remove_all(dir);
}

// The player plays endlessly with quitting disabled; SIGTERM still ends it as a normal
// end does: the summary comes and the program exits normally.
TEST(PlayerProgram, TerminateEndsAnEndlessPlayWithQuittingDisabled) {
  const std::string dir = orv::test::TempDir();
  const std::string movie = dir + "/loop.vxr";
  orv::test::WriteBytes(movie, vexor::testing::WriteMovie(vexor::testing::RandomMovie(9, 16, 8, 3, true)));
  std::vector<std::string> arguments = {"--preserve-status", "-s", "TERM", "1.5", orv::test::ProgramPath("VexPly"),
                                        movie, "/L", "/U4", "/S"};
  const ChildResult r = orv::test::RunChild("/usr/bin/timeout", arguments, kHeadless);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Vexor Summary\n  Frame rate: "), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
