#include "player/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "player/fake_files.h"
#include "support/media.h"

namespace orv::player {
namespace {

using test::FakeEnvironment;

ParsedCommandLine Parse(const std::string &line, const ParseEnvironment &environment = FakeEnvironment()) {
  return ParseCommandLine(CommandText(line, environment.exists), environment);
}

struct SwitchCase {
  const char *line;
  std::function<void(Settings &)> expect;  // the changes from the defaults
};

void PrintTo(const SwitchCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class SwitchTable : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, GivesTheSettings) {
  const SwitchCase &c = GetParam();
  const ParsedCommandLine parsed = Parse(c.line);
  ASSERT_TRUE(parsed.ok);
  Settings expected;
  c.expect(expected);
  EXPECT_EQ(parsed.settings, expected);
  ASSERT_EQ(parsed.movies.size(), 1u);
  EXPECT_EQ(parsed.movies[0].path, "movie.Vxr");
}

constexpr uint32_t kTracks = open_flag::kAllTracks;

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTable,
    testing::Values(
        SwitchCase{"movie", [](Settings &) {}},
        // Loop count: alone endless, a number that many plays, 0 keeps the default.
        SwitchCase{"movie /L", [](Settings &s) { s.loop_count = -1; }},
        SwitchCase{"/L3 movie", [](Settings &s) { s.loop_count = 3; }},
        SwitchCase{"/L0 movie", [](Settings &) {}},
        SwitchCase{"/l-1 movie", [](Settings &s) { s.loop_count = -1; }},
        // Frame rate: alone as fast as possible; fps; ms per frame; 10-us units.
        SwitchCase{"/F movie", [](Settings &s) { s.frame_rate = 0; s.open_flags |= open_flag::kSetRate; }},
        SwitchCase{"/F15 movie", [](Settings &s) { s.frame_rate = 15; s.open_flags |= open_flag::kSetRate; }},
        SwitchCase{"/F-66 movie", [](Settings &s) { s.frame_rate = -6600; s.open_flags |= open_flag::kSetRate; }},
        SwitchCase{"/F-1500 movie", [](Settings &s) { s.frame_rate = -150000; s.open_flags |= open_flag::kSetRate; }},
        SwitchCase{"/F-1501 movie", [](Settings &s) { s.frame_rate = -1501; s.open_flags |= open_flag::kSetRate; }},
        // Tracks: bit k plays track k.
        SwitchCase{"/T5 movie", [](Settings &s) { s.open_flags = (s.open_flags & ~kTracks) | 0x2000 | 0x8000; }},
        SwitchCase{"/T0 movie", [](Settings &s) { s.open_flags &= ~kTracks; }},
        SwitchCase{"/T-1 movie", [](Settings &) {}},
        // Height modes, and other values that only remove a forced one.
        SwitchCase{"/A1 movie", [](Settings &s) { s.open_flags |= 0x100000; }},
        SwitchCase{"/A2 movie", [](Settings &s) { s.open_flags |= 0x200000; }},
        SwitchCase{"/A3 movie", [](Settings &s) { s.open_flags |= 0x300000; }},
        SwitchCase{"/A7 movie", [](Settings &) {}},
        SwitchCase{"/A300 movie", [](Settings &) {}},
        SwitchCase{"/M1000 movie", [](Settings &s) { s.read_speed = 1000; s.open_flags |= open_flag::kReadSpeed; }},
        SwitchCase{"/M0 movie", [](Settings &) {}},
        SwitchCase{"/E65536 movie", [](Settings &s) { s.extra_buffer = 65536; }},
        SwitchCase{"/P/N /G movie", [](Settings &s) { s.open_flags |= 0x200 | 0x400 | 0x100; }},
        SwitchCase{"/U7 movie", [](Settings &s) { s.disabled_controls = 7; }},
        SwitchCase{"/U13 movie", [](Settings &s) { s.disabled_controls = 5; }},
        SwitchCase{"/s /k /q /z /@ /j movie", [](Settings &s) {
                     s.show_summary = s.differences_only = s.frame_counter = true;
                     s.direct_sound = s.no_mmx = s.play_without_focus = true;
                   }},
        SwitchCase{"/B /C movie", [](Settings &s) { s.window_flags = 0x100 | 0x1000; }},
        // Window styles: thin border, thin without caption, no caption, nothing.
        SwitchCase{"/I1 movie", [](Settings &s) { s.window_flags = 0xC000; }},
        SwitchCase{"/I2 movie", [](Settings &s) { s.window_flags = 0xC200; }},
        SwitchCase{"/I3 movie", [](Settings &s) { s.window_flags = 0x200; }},
        SwitchCase{"/I4 movie", [](Settings &s) { s.window_flags = 0x4200; }},
        SwitchCase{"/I1104 movie", [](Settings &s) { s.window_flags = 0x4200 | 0x10000; s.hide_cursor = true; }},
        SwitchCase{"/I1001 movie", [](Settings &s) { s.window_flags = 0xC000; s.hide_cursor = true; }},
        SwitchCase{"/I100 movie", [](Settings &s) { s.window_flags = 0x10000; }},
        // Display types and their additions.
        SwitchCase{"/V1 movie", [](Settings &s) { s.window_flags = 22; }},
        SwitchCase{"/V4 movie", [](Settings &s) { s.window_flags = 25; }},
        SwitchCase{"/V385 movie", [](Settings &s) { s.window_flags = 22 | 0x20; }},
        SwitchCase{"/V258 movie", [](Settings &s) { s.window_flags = 23 | 0x40; }},
        SwitchCase{"/V131 movie", [](Settings &s) { s.window_flags = 24 | 0x80; }},
        SwitchCase{"/V9 movie", [](Settings &) {}},
        // Sound only replaces the display type, whatever /V said.
        SwitchCase{"/O /V259 movie", [](Settings &s) { s.sound_only = true; s.window_flags = 0x40 | 0x18; }},
        SwitchCase{"/R1 /D4 movie", [](Settings &s) { s.remap_mode = 1; s.display_resolution = 4; }},
        SwitchCase{"/x10 /Y-20 movie", [](Settings &s) { s.x = 10; s.y = -20; }},
        SwitchCase{"/W-1 /H-2 movie", [](Settings &s) { s.stretch_width = -1; s.stretch_height = -2; }},
        SwitchCase{"/W640 /H480 movie", [](Settings &s) { s.stretch_width = 640; s.stretch_height = 480; }},
        // Switches go before, between or after names; glued to a name too.
        SwitchCase{"movie/S", [](Settings &s) { s.show_summary = true; }},
        // Cancelling: earlier ones go (with their values), later ones stay.
        SwitchCase{"/P movie /-P", [](Settings &) {}},
        SwitchCase{"/L5 /-l /L2 movie", [](Settings &s) { s.loop_count = 2; }},
        SwitchCase{"/X100 /Y7 /-X movie", [](Settings &s) { s.y = 7; }},
        SwitchCase{"movie /-", [](Settings &) {}},
        // Values outside the described ones are used as given.
        SwitchCase{"/E-2 movie", [](Settings &s) { s.extra_buffer = -2; }},
        SwitchCase{"/E2147483647 movie", [](Settings &s) { s.extra_buffer = 2147483647; }},
        SwitchCase{"/L-2 movie", [](Settings &s) { s.loop_count = -2; }},
        SwitchCase{"/D5 movie", [](Settings &s) { s.display_resolution = 5; }},
        SwitchCase{"/D-1 movie", [](Settings &s) { s.display_resolution = -1; }},
        SwitchCase{"/R3 movie", [](Settings &s) { s.remap_mode = 3; }},
        SwitchCase{"/R258 movie", [](Settings &s) { s.remap_mode = 2; }},  // a byte
        SwitchCase{"/I-1 movie", [](Settings &) {}},
        SwitchCase{"/I-101 movie", [](Settings &s) { s.window_flags = 0x10000; }},
        SwitchCase{"/V-1 movie", [](Settings &s) { s.window_flags = 0x20; }},
        SwitchCase{"/M-1 movie", [](Settings &s) { s.read_speed = 0xFFFFFFFFu; s.open_flags |= open_flag::kReadSpeed; }},
        SwitchCase{"/X20000 /Y-2147483648 movie", [](Settings &s) { s.x = 20000; s.y = -2147483647 - 1; }},
        SwitchCase{"/W99999 /H-17 movie", [](Settings &s) { s.stretch_width = 99999; s.stretch_height = -17; }},
        SwitchCase{"/T-1 /U-1 /A-5 movie", [](Settings &s) { s.disabled_controls = 7; }}));

// Each of these must end in the usage message, never in a crash or a stored value.
class RefusedTable : public testing::TestWithParam<const char *> {};

TEST_P(RefusedTable, ShowsTheUsage) { EXPECT_FALSE(Parse(GetParam()).ok); }

INSTANTIATE_TEST_SUITE_P(Refused, RefusedTable,
                         testing::Values("",                 // no movie
                                         "/L /S",            // switches only
                                         "/Xabc movie",      // not an X switch, so unknown
                                         "/X movie",         //
                                         "/Pmovie",          // a flag needs a character below '0'
                                         "/P /P movie",      // each switch is taken once
                                         "/Y movie",         //
                                         "/% movie",         // unknown letter
                                         "/abs/missing",     // a slash that is no name
                                         // numbers that do not fit in 32 bits
                                         "/X-99999999999999999999 movie", "/X-2147483649 movie",
                                         "/W2147483648 movie", "/E4294967296 movie", "/L2147483648 movie",
                                         "/T4294967297 movie", "/M-4294967295 movie"));

TEST(CommandLineParse, TooLongACommandLineIsRefused) {
  std::string line(kMaxCommandLength + 1, 'a');
  EXPECT_FALSE(Parse(line).ok);
  line.resize(kMaxCommandLength - 10);
  EXPECT_TRUE(Parse(line).ok);
}

TEST(CommandLineParse, QuickPlayEntryJoinsTheParse) {
  const auto parsed = Parse("/! movie /P", FakeEnvironment({}, "/L4 /S other"));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.settings.loop_count, 4);
  EXPECT_TRUE(parsed.settings.show_summary);
  EXPECT_TRUE(parsed.settings.open_flags & open_flag::kPreload);
  ASSERT_EQ(parsed.movies.size(), 2u);
  EXPECT_EQ(parsed.movies[1].path, "other.Vxr");
  // Without /! the entry is not read.
  EXPECT_EQ(Parse("movie", FakeEnvironment({}, "/L4")).settings.loop_count, 1);
}

TEST(CommandLineParse, QuickPlayEntryCancelsWhatCameBefore) {
  const auto parsed = Parse("/P /! movie", FakeEnvironment({}, "/-P"));
  ASSERT_TRUE(parsed.ok);
  EXPECT_FALSE(parsed.settings.open_flags & open_flag::kPreload);
}

TEST(CommandLineParse, QuickPlayEntryIsCutAfter256Characters) {
  // The entry's 257th character would start a switch of its own.
  const std::string entry = std::string(255, ' ') + "x/S";
  const auto parsed = Parse("/! movie", FakeEnvironment({}, entry));
  ASSERT_TRUE(parsed.ok);
  EXPECT_FALSE(parsed.settings.show_summary);
  ASSERT_EQ(parsed.movies.size(), 2u);
  EXPECT_EQ(parsed.movies[1].path, "x.Vxr");
}

// Absolute paths start with a slash: a quoted token, or one that names an existing
// file, is a name and never a switch; any other token follows the switch syntax.
TEST(CommandLineParse, PathsThatNameFilesAreNotSwitches) {
  const auto environment =
      FakeEnvironment({"/movies/Loop.vxr", "/movies/intro.Vxr", "/data/pack.bin", "/tmp/a b/c.vxr"});
  const auto parsed = Parse("/movies/Loop.vxr /L2 /movies/intro,\"/tmp/a b/c.vxr\" /data/pack.bin|512 /S",
                            environment);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.settings.loop_count, 2);
  EXPECT_TRUE(parsed.settings.show_summary);
  const std::vector<MovieName> expected = {
      {MovieName::Kind::kFile, "/movies/Loop.vxr", 0},
      {MovieName::Kind::kFile, "/movies/intro.Vxr", 0},
      {MovieName::Kind::kFile, "/tmp/a b/c.vxr", 0},
      {MovieName::Kind::kFileAtOffset, "/data/pack.bin", 512},
  };
  EXPECT_EQ(parsed.movies, expected);
  // A quoted path is a name even when the file is missing (the open reports it).
  EXPECT_TRUE(Parse("\"/no/such/movie.vxr\"").ok);
  // Unquoted and missing: its slashes are switches, here unknown ones.
  EXPECT_FALSE(Parse("/no/such/movie.vxr", environment).ok);
}

TEST(CommandLineParse, SwitchLettersInsideNamesAreLeftAlone) {
  // "/movies/Loop" holds "/L" and "/m"; cancelling /L must not reach into it.
  const auto parsed = Parse("/movies/Loop.vxr /-L /L3", FakeEnvironment({"/movies/Loop.vxr"}));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.settings.loop_count, 3);
  ASSERT_EQ(parsed.movies.size(), 1u);
  EXPECT_EQ(parsed.movies[0].path, "/movies/Loop.vxr");
}

TEST(CommandLineParse, RealFilesAreNamesAndDirectoriesAreNot) {
  const std::string dir = orv::test::TempDir();
  const std::string movie = dir + "/Movie Loop.vxr";
  const std::string bare = dir + "/intro";
  std::ofstream(movie) << "x";
  std::ofstream(bare + ".Vxr") << "x";
  const auto environment = SystemParseEnvironment();
  const auto parsed = Parse("\"" + movie + "\" " + bare + " /L3", environment);
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.settings.loop_count, 3);
  const std::vector<MovieName> expected = {{MovieName::Kind::kFile, movie, 0},
                                           {MovieName::Kind::kFile, bare + ".Vxr", 0}};
  EXPECT_EQ(parsed.movies, expected);
  // A directory is no movie: its slashes are read as switches.
  EXPECT_FALSE(Parse(dir, environment).ok);
  std::filesystem::remove_all(dir);
}

// Whatever the text, the parse ends in settings or the usage message: nothing read
// or written out of bounds (the sanitizer build checks), and a result that holds.
TEST(CommandLineParse, AnyTextParsesSafely) {
  const std::string alphabet = "/-\"PLFXIAVW!019, :|.aZ\t";
  const auto environment = FakeEnvironment({"a", "/P.Vxr", "a,b", "/a|"}, "/L2 /-P \"q");
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::string line(random() % 24, ' ');
    for (char &c : line) c = alphabet[random() % alphabet.size()];
    const ParsedCommandLine parsed = Parse(line, environment);
    if (!parsed.ok) continue;
    EXPECT_FALSE(parsed.movies.empty()) << line;
  }
}

}  // namespace
}  // namespace orv::player
