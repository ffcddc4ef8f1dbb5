// vexpack: where it writes into the player, what it refuses, and its command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "player/self_play_areas.h"
#include "selfplay/child_process.h"
#include "support/media.h"
#include "vexpack/pack.h"

namespace vexpack {
namespace {

using orv::player::kDefaultArgumentAreaSize;
using orv::player::kStringAreaSize;
using orv::player::TextUpToTilde;
using orv::player::TextUpToZero;

// Checks packing at two levels: PackedProgram and FindAreas on byte vectors in memory, then the
// vexpack program run as a child on files in a temporary directory. FakePlayer supplies a small
// program with both marked areas, PackedProgram fills them in and appends the movie, and FindAreas
// with AreaText reads the result back as a player would. The command tests compare exit codes,
// messages and the directory listing before and after a run.
std::vector<uint8_t> Bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A stand-in program: filler, the two marked areas as a plain build lays them out,
// filler.
std::vector<uint8_t> FakePlayer() {
  // The zeros come from a counted constructor because a string literal would end at its first
  // zero.
  std::string area = "SELFPLAY" + std::string(kDefaultArgumentAreaSize, '\0');
  // Tildes fill all but the last byte and a zero closes the area, so the text after the marker is
  // exactly kStringAreaSize bytes long.
  std::string strings = "VEXSTR01" + std::string(kStringAreaSize - 1, '~') + std::string(1, '\0');
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one.
  return Bytes("\x7F" "ELF header and code..." + area + "more data" + strings + "end of image");
}

// Takes the offset of an area's first text byte, just past its marker. Nothing checks the range,
// so at + size must lie within program. The flag picks what ends the text, a tilde for the string
// area or a zero for the default arguments.
std::string AreaText(const std::vector<uint8_t> &program, size_t at, size_t size, bool tilde) {
  std::span<const char> area(reinterpret_cast<const char *>(program.data()) + at, size);
  return tilde ? TextUpToTilde(area) : TextUpToZero(area);
}

TEST(VexpackTest, PackedProgramCarriesSwitchesOffsetAndMovie) {
  const std::vector<uint8_t> player = FakePlayer(), movie = Bytes("VXR4 movie bytes");
  std::string error;
  std::vector<uint8_t> out = PackedProgram(player, movie, "/L2 /S", error);
  ASSERT_FALSE(out.empty()) << error;
  // The player keeps its length and the movie follows directly, with no padding between them.
  ASSERT_EQ(out.size(), player.size() + movie.size());
  auto places = FindAreas(out, error);
  ASSERT_TRUE(places) << error;
  EXPECT_EQ(AreaText(out, places->default_arguments, kDefaultArgumentAreaSize, false), "/L2 /S");
  // The reference is a colon and the movie's offset in the packaged file, which equals the
  // player's size: a 1000-byte player gives ":1000".
  std::string offset = ":";
  offset += std::to_string(player.size());
  EXPECT_EQ(AreaText(out, places->string_area, kStringAreaSize, true), offset);
  // The tildes after the text and the closing zero stay.
  EXPECT_EQ(out[places->string_area + kStringAreaSize - 2], '~');
  EXPECT_EQ(out[places->string_area + kStringAreaSize - 1], 0);
  EXPECT_TRUE(std::equal(movie.begin(), movie.end(), out.begin() + static_cast<ptrdiff_t>(player.size())));
  // Outside the two area texts nothing changed.
  for (size_t i = 0; i < player.size(); ++i) {
    // 6 is the length of "/L2 /S" and must change with the switches used above.
    const bool in_defaults = i >= places->default_arguments && i < places->default_arguments + 6;
    // The reference takes one byte for the colon and one for each digit of the size, 5 bytes for
    // ":1000".
    const bool in_strings = i >= places->string_area && i < places->string_area + 1 + std::to_string(player.size()).size();
    if (!in_defaults && !in_strings) {
      // Stops at the first difference, so a shifted program does not report thousands of bytes.
      ASSERT_EQ(out[i], player[i]) << i;
    }
  }
}

// Found by fuzzing: an unused string area holding other bytes after its first tilde
// must still read back as the reference alone.
TEST(VexpackTest, TheStringAreaReadsBackAsTheReferenceAlone) {
  std::string area = "SELFPLAY" + std::string(kDefaultArgumentAreaSize, '\0');
  // Three tildes, the filler and the closing zero add up to kStringAreaSize. The reference is at
  // least three characters long and so covers all three tildes, which means the packer has to end
  // the text itself or the 0xA5 bytes would be read as part of it.
  std::string strings = "VEXSTR01~~~" + std::string(kStringAreaSize - 4, '\xA5') + std::string(1, '\0');
  const std::vector<uint8_t> player = Bytes("code" + area + strings + "end");
  std::string error;
  const std::vector<uint8_t> out = PackedProgram(player, Bytes("movie"), "", error);
  ASSERT_FALSE(out.empty()) << error;
  auto places = FindAreas(out, error);
  ASSERT_TRUE(places) << error;
  std::string offset = ":";
  offset += std::to_string(player.size());
  EXPECT_EQ(AreaText(out, places->string_area, kStringAreaSize, true), offset);
  // Ending the reference must not cost the area its closing zero.
  EXPECT_EQ(out[places->string_area + kStringAreaSize - 1], 0);
}

TEST(VexpackTest, RefusesPlayersWithoutUsableAreasAndSwitchesThatDoNotFit) {
  const std::vector<uint8_t> movie = Bytes("movie");
  std::string error;
  // Packed once with empty switches, so what marks it as used is the reference in its string area.
  std::vector<uint8_t> packed = PackedProgram(FakePlayer(), movie, "", error);
  std::vector<uint8_t> doubled = FakePlayer();
  const std::vector<uint8_t> again = FakePlayer();
  // Each marker now occurs twice, so there is no single place to write to.
  doubled.insert(doubled.end(), again.begin(), again.end());
  std::vector<uint8_t> cut = FakePlayer();
  // Removes the trailing text and the last 10 bytes of the string area: the marker is still there,
  // but its area would run past the end of the file.
  cut.resize(cut.size() - std::string("end of image").size() - 10);
  // The string area's marker inside the default-argument area: writing one would
  // overwrite the other.
  std::vector<uint8_t> overlapping = Bytes("SELFPLAY" + std::string(20, '\0') + "VEXSTR01" +
                                           std::string(kDefaultArgumentAreaSize, '~'));
  // The ok flag sets both expectations below. Switches containing a marker are refused because the
  // packaged file would then hold that marker twice, as in the "areas twice" case.
  struct Case {
    const char *what;
    std::vector<uint8_t> player;
    std::string switches;
    bool ok;
  } cases[] = {
      {"no areas", Bytes("just some program"), "", false},
      {"areas twice", doubled, "", false},
      {"string area cut off", cut, "", false},
      {"already packaged", packed, "", false},
      {"longest switches", FakePlayer(), std::string(MaxSwitchesLength(), 'x'), true},
      {"switches one byte too long", FakePlayer(), std::string(MaxSwitchesLength() + 1, 'x'), false},
      {"areas overlap", overlapping, "", false},
      {"switches holding a marker", FakePlayer(), std::string("/L ") + "VEXSTR" + "01", false},
  };
  // The last byte of the area is kept for the zero that ends the text.
  EXPECT_EQ(MaxSwitchesLength(), kDefaultArgumentAreaSize - 1);
  for (const Case &c : cases) {
    // The string is shared by all cases, so a message left from a refusal would make the next
    // success look like a failure.
    error.clear();
    // A refusal must return nothing and give a reason, and a success must return a program and
    // leave error empty. Checking both catches a half-reported failure.
    EXPECT_EQ(!PackedProgram(c.player, movie, c.switches, error).empty(), c.ok) << c.what;
    EXPECT_EQ(error.empty(), c.ok) << c.what << ": " << error;
  }
}

// Ties the layout imitated by FakePlayer to the real executable: both areas must be found in it,
// and unused, or it could not be packaged.
TEST(VexpackTest, TheBuiltPlayerHoldsBothAreasEmpty) {
  const std::vector<uint8_t> program = orv::test::ReadBytes(orv::test::ProgramPath("VexPly"));
  ASSERT_FALSE(program.empty());
  std::string error;
  auto places = FindAreas(program, error);
  ASSERT_TRUE(places) << error;
  EXPECT_EQ(AreaText(program, places->default_arguments, kDefaultArgumentAreaSize, false), "");
  EXPECT_EQ(AreaText(program, places->string_area, kStringAreaSize, true), "");
}

// Runs the real vexpack in a fresh directory that starts with two files, a movie and a text file.
class VexpackCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orv::test::TempDir();
    movie_ = dir_ + "/movie.vxr";
    orv::test::WriteBytes(movie_, vexor::testing::WriteMovie(vexor::testing::RandomMovie(5, 16, 16, 2, true)));
    not_movie_ = dir_ + "/notes.txt";
    // Starts with a movie signature on purpose, so a check of the first four bytes alone would
    // accept it.
    orv::test::WriteBytes(not_movie_, Bytes("VXR4 is not enough to be a movie"));
  }
  orv::test::ChildResult Run(std::vector<std::string> arguments) {
    return orv::test::RunChild(orv::test::ProgramPath("vexpack"), arguments);
  }
  // Sorted because directory iteration has no defined order and the lists are compared whole.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_, movie_, not_movie_;
};

TEST_F(VexpackCommandTest, HelpVersionAndUsageErrors) {
  auto help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(help.out.rfind("Usage: vexpack", 0), 0u) << help.out;
  auto version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("vexpack (orvkit) ", 0), 0u) << version.out;
  // A missing output name, an unknown option and an option standing alone. Usage errors exit with
  // 2, while failures of the work itself exit with 1 in the next test.
  for (std::vector<std::string> bad : {std::vector<std::string>{movie_}, {"--bogus", movie_, dir_ + "/x"}, {"-s"}}) {
    auto r = Run(bad);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(VexpackCommandTest, FailuresLeaveNoOutputAndSayWhyInOneLine) {
  const std::string out = dir_ + "/player";
  struct Case {
    std::vector<std::string> arguments;
    const char *reason;
  } cases[] = {
      {{not_movie_, out}, "is not a palette-video or compressed-video movie"},
      {{"--switches", std::string(MaxSwitchesLength() + 1, 'x'), movie_, out}, "switches"},
      {{"--player", not_movie_, movie_, out}, "not a VexPly program"},
      {{"--player", dir_ + "/missing", movie_, out}, "cannot open"},
  };
  // Taken once before the runs. Comparing the whole listing after each one catches a partial
  // output file as well as a leftover temporary file.
  const std::vector<std::string> before = Files();
  for (const Case &c : cases) {
    auto r = Run(c.arguments);
    EXPECT_EQ(r.exit_code, 1) << c.reason;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("vexpack: ", 0), 0u) << r.err;
    // One newline means one line of message, so the reason is not buried in further output.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Files(), before) << c.reason;
  }
}

TEST_F(VexpackCommandTest, PackagedPlayerKeepsTheExecutableBitAndNoTemporaryFile) {
  const std::string out = dir_ + "/player";
  auto r = Run({"--switches", "/S", movie_, out});  // the VexPly beside vexpack
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The output is the sole addition to the directory.
  EXPECT_EQ(Files(), (std::vector<std::string>{"movie.vxr", "notes.txt", "player"}));
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // The output has to be startable as a program, so the owner's execute bit must be set on it.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  const auto player = orv::test::ReadBytes(orv::test::ProgramPath("VexPly"));
  const auto movie = orv::test::ReadBytes(movie_);
  EXPECT_EQ(orv::test::ReadBytes(out).size(), player.size() + movie.size());
}

}  // namespace
}  // namespace vexpack
