#include "player/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/fake_files.h"
#include "player/options.h"
#include "player/self_play_areas.h"

namespace orv::player {
namespace {

using test::FakeEnvironment;
using test::FakeFiles;

TEST(CommandLineAssembly, JoinsDefaultTextStringAreaAndRealLineInOrder) {
  const auto line = AssembleCommandLine("/L2", ":5000", "/S extra", FakeFiles({}));
  EXPECT_EQ(line.text.text(), "/L2 :5000 /S extra");
  EXPECT_FALSE(line.host_descriptor);
  EXPECT_EQ(AssembleCommandLine("", "", "movie", FakeFiles({})).text.text(), "movie");
  EXPECT_EQ(AssembleCommandLine("", ":77", "", FakeFiles({})).text.text(), ":77");
}

TEST(CommandLineAssembly, RealLineCancelsTheDefaultText) {
  const auto environment = FakeEnvironment();
  auto line = AssembleCommandLine("/P /L3", "", "/-P movie", environment.exists);
  const ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
  ASSERT_TRUE(parsed.ok);
  EXPECT_FALSE(parsed.settings.open_flags & open_flag::kPreload);
  EXPECT_EQ(parsed.settings.loop_count, 3);
}

TEST(CommandLineAssembly, SelfPlayingProgramTakesExtraSwitchesAndNames) {
  const auto environment = FakeEnvironment();
  auto line = AssembleCommandLine("", ":123456", "/L other", environment.exists);
  const ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.settings.loop_count, kEndless);
  const std::vector<MovieName> expected = {{MovieName::Kind::kOwnFile, "", 123456},
                                           {MovieName::Kind::kFile, "other.Vxr", 0}};
  EXPECT_EQ(parsed.movies, expected);
}

TEST(CommandLineAssembly, HostSwitchComesOnlyFromTheRealLine) {
  const auto line = AssembleCommandLine("", "", "movie /#17 /S", FakeFiles({}));
  EXPECT_EQ(line.host_descriptor, 17);
  EXPECT_EQ(line.text.text(), "movie  /S");
  // In the default text it is no host, and then an unknown switch.
  const auto environment = FakeEnvironment();
  auto from_default = AssembleCommandLine("/#17", "", "movie", environment.exists);
  EXPECT_FALSE(from_default.host_descriptor);
  EXPECT_FALSE(ParseCommandLine(std::move(from_default.text), environment).ok);
  EXPECT_FALSE(AssembleCommandLine("", "", "/#-3 movie", FakeFiles({})).host_descriptor);
}

TEST(CommandLineAssembly, ArgumentsWithBlanksStayOneName) {
  const std::array<const char *, 4> arguments = {"/L", "my movie.vxr", "", "b"};
  EXPECT_EQ(JoinArguments(arguments), "/L \"my movie.vxr\" \"\" b");
  const auto environment = FakeEnvironment();
  const auto parsed = ParseCommandLine(CommandText(JoinArguments(arguments), environment.exists), environment);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.movies.size(), 2u);
  EXPECT_EQ(parsed.movies[0].path, "my movie.vxr");
}

// The shell has split the arguments: one without a leading slash is a name (or a
// list of names), one whose text up to its second slash names a directory is a path;
// any other one holds switches.
struct ArgumentCase {
  std::vector<const char *> arguments;
  std::vector<std::string> movies;  // empty: the usage message is due
  int32_t loop_count = 1;
  bool summary = false;
};

void PrintTo(const ArgumentCase &c, std::ostream *out) {
  for (const char *a : c.arguments) *out << '[' << a << ']';
}

class ArgumentTable : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTable, SplitsNamesFromSwitches) {
  const ArgumentCase &c = GetParam();
  const auto environment = FakeEnvironment({"/data/pack.bin"}, "", {"/home", "/data", "/tmp"});
  auto line = AssembleCommandLine("", "", ArgumentsText(c.arguments, environment.exists, environment.is_directory),
                                  environment.exists);
  const ParsedCommandLine parsed = ParseCommandLine(std::move(line.text), environment);
  std::vector<std::string> paths;
  for (const MovieName &m : parsed.movies) paths.push_back(m.path + (m.offset ? "|" + std::to_string(m.offset) : ""));
  EXPECT_EQ(parsed.ok ? paths : std::vector<std::string>{}, c.movies);
  if (!parsed.ok) return;
  EXPECT_EQ(parsed.settings.loop_count, c.loop_count);
  EXPECT_EQ(parsed.settings.show_summary, c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentTable,
    testing::Values(
        ArgumentCase{{"nosuchdir/movie.vxr"}, {"nosuchdir/movie.vxr"}},
        ArgumentCase{{"/home/me/movie.vxr", "/L3"}, {"/home/me/movie.vxr"}, 3},
        ArgumentCase{{"/home/me/Loop"}, {"/home/me/Loop.Vxr"}},  // "/L" inside a path is no switch
        ArgumentCase{{"/tmp"}, {"/tmp.Vxr"}},
        ArgumentCase{{"/data/pack.bin|512"}, {"/data/pack.bin|512"}},
        ArgumentCase{{"movie", "/L2/S"}, {"movie.Vxr"}, 2, true},  // glued switches
        ArgumentCase{{"/L2", "movie/S"}, {"movie/S.Vxr"}, 2},        // a name, slash and all
        ArgumentCase{{"a.vxr,b", "c"}, {"a.vxr", "b.Vxr", "c.Vxr"}},
        ArgumentCase{{"-x", "\"q"}, {"-x.Vxr", "\"q.Vxr"}},
        ArgumentCase{{"/nosuch/movie.vxr"}, {}},  // no such directory: unknown switches
        ArgumentCase{{"/", "movie"}, {}},
        ArgumentCase{{"/S"}, {}}));

TEST(SelfPlayAreas, AreEmptyInAPlainBuild) {
  EXPECT_EQ(DefaultArgumentText(), "");
  EXPECT_EQ(StringAreaText(), "");
}

TEST(SelfPlayAreas, TextsEndAtTheirTerminators) {
  const std::string filled(20, 'x');
  EXPECT_EQ(TextUpToZero(filled), filled);  // no zero: the whole area, never more
  EXPECT_EQ(TextUpToTilde(std::string(":1234~~~~")), ":1234");
  EXPECT_EQ(TextUpToTilde(std::string("/L\0~~", 5)), "/L");
}

// A packaging tool finds each area in the program file by its marker and rewrites it
// in place; the marker must therefore be in the file once, with the area after it.
TEST(SelfPlayAreas, SitInTheProgramFileAfterTheirMarkers) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<char> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(program.empty());
  const auto check = [&](std::span<const char> area, char fill) {
    const std::span<const char> marker = area.first(kMarkerLength);
    const auto found = std::search(program.begin(), program.end(), marker.begin(), marker.end());
    ASSERT_NE(found, program.end());
    EXPECT_TRUE(std::equal(area.begin(), area.end(), found));
    EXPECT_EQ(std::search(found + 1, program.end(), marker.begin(), marker.end()), program.end());
    EXPECT_EQ(found[kMarkerLength], fill);
  };
  // The markers are spelt out in pieces so that this test's own file does not hold them.
  EXPECT_EQ(std::string(DefaultArgumentArea().data(), kMarkerLength), std::string("SELF") + "PLAY");
  EXPECT_EQ(DefaultArgumentArea().size(), kMarkerLength + 208);
  check(DefaultArgumentArea(), '\0');
  check(StringArea(), '~');
}

}  // namespace
}  // namespace orv::player
