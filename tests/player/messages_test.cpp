/*
 * Captures what the player would show in message boxes or print on a terminal, and compares it
 * with the expected usage, error, help and version texts. In the fixture tests a hook stands in
 * for the real box, so a call such as ShowUsage or StartPlayer leaves its request in a global list
 * that the test then inspects. The list is emptied before each of these tests, so box counts start
 * from zero. The last test goes past the hook and calls the SDL box directly.
 */
#include "player/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/entry.h"
#include "player/fake_files.h"
#include "player/sdl_message_box.h"

namespace orv::player {
namespace {

struct Box {
  std::string text;
  std::string caption;
  platform::BoxIcon icon;
};

// The hook is a plain function; the boxes of the running test land here.
std::vector<Box> g_boxes;

int CaptureBox(const platform::MessageBoxRequest &request) {
  g_boxes.push_back({request.text, request.caption, request.icon});
  return 1;
}

class MessageBoxes : public testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    platform::SetMessageBoxHook(&CaptureBox);
  }
  // GoogleTest runs this after a failed assertion too, so CaptureBox does not stay installed for
  // tests outside the fixture.
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }
};

// Splits at each CR LF and drops the pair: "a\r\nb\r\n" moves start from 0 to 3 to 6, which is the
// size, and gives {"a", "b"}. Text after the last pair is not returned, but makes the check at the
// end fail.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends in a carriage return and line feed";
  return lines;
}

TEST_F(MessageBoxes, UsageIsABoxWithoutIconListingEverySwitch) {
  ShowUsage();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].icon, platform::BoxIcon::kNone);
  // rfind from position 0 can only match at the very start, so this tests a prefix; the size check
  // below then wants something after it.
  EXPECT_EQ(g_boxes[0].caption.rfind("VexPlay  V 4.0i - ", 0), 0u);
  EXPECT_GT(g_boxes[0].caption.size(), std::string("VexPlay  V 4.0i - ").size());
  const auto lines = Lines(g_boxes[0].text);
  // Asserted, not just expected: the indexes below go up to 30 and must not run past a shorter
  // list.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "  SYNTAX: VexPly <Vex1 Vex2...> [/Switches]");
  EXPECT_EQ(lines[1], "  Switches:");
  EXPECT_EQ(lines[2], "    /P  \t- Preload the entire Vexor animation.");
  EXPECT_EQ(lines[21], "    /I# \t- Window style: 1=thin border, 2=thin, no caption, 3=no caption, 4=nothing.");
  EXPECT_EQ(lines[22], "        \t    Add 100 for always-on-top.  Add 1000 to hide the cursor.");
  EXPECT_EQ(lines[30], "        \t    Add 128 for interlaced, 256 for smoothing, or 384 for no DirectDraw.");
  // Every switch of the parse has its line.
  for (char letter : std::string("PLFTSXYBMEGUNCOKAZQIJRWH@DV")) {
    // Exactly four blanks before the slash, so the deeper indented continuation lines cannot
    // match.
    const std::string start = std::string("    /") + letter;
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; });
    EXPECT_TRUE(listed) << letter;
  }
}

TEST_F(MessageBoxes, ErrorsJoinTheirPiecesUnderTheProgramTitle) {
  ShowError(" Error opening file: ", "clip.Vxr", ".");
  ASSERT_EQ(g_boxes.size(), 1u);
  // The blank that led the first piece is gone. The MessageText call below shows that just one is
  // dropped: two blanks become one.
  EXPECT_EQ(g_boxes[0].text, "Error opening file: clip.Vxr.");
  EXPECT_EQ(g_boxes[0].caption, "VexPlay");
  EXPECT_EQ(g_boxes[0].icon, platform::BoxIcon::kError);
  EXPECT_EQ(MessageText("  two blanks"), " two blanks");
}

TEST_F(MessageBoxes, StartShowsTheUsageOnlyWhenNothingCanBePlayed) {
  const auto environment = test::FakeEnvironment();
  // The movie name does not save this line: no number follows the X, so the whole parse is
  // refused.
  const std::array<const char *, 2> unknown = {"/Xabc", "movie"};
  EXPECT_FALSE(StartPlayer(unknown, "", "", environment).parsed.ok);
  EXPECT_EQ(g_boxes.size(), 1u);
  const std::array<const char *, 0> nothing = {};
  EXPECT_FALSE(StartPlayer(nothing, "", "", environment).parsed.ok);
  EXPECT_EQ(g_boxes.size(), 2u);
  const std::array<const char *, 1> movie = {"movie"};
  EXPECT_TRUE(StartPlayer(movie, "", "", environment).parsed.ok);
  EXPECT_EQ(g_boxes.size(), 2u);
  // The default area alone is enough.
  EXPECT_TRUE(StartPlayer(nothing, "/L movie", "", environment).parsed.ok);
}

// --help, -h and --version are answered in place of playing, without the usage box:
// the program shows them where the user looks (see UsageForTerminal, VersionText).
TEST_F(MessageBoxes, HelpAndVersionArgumentsAreAnsweredWithoutPlaying) {
  const auto environment = test::FakeEnvironment();
  // An info of kNone stands for ordinary playing, the one case where parsed.ok is expected. Help
  // wins over version even when it comes second.
  struct Case {
    std::vector<const char *> arguments;
    InfoRequest info;
  } cases[] = {
      {{"--help"}, InfoRequest::kHelp},
      {{"movie", "-h"}, InfoRequest::kHelp},
      {{"--version"}, InfoRequest::kVersion},
      {{"--version", "--help"}, InfoRequest::kHelp},
      {{"movie", "/L"}, InfoRequest::kNone},
  };
  for (const Case &c : cases) {
    const EntryResult entry = StartPlayer(c.arguments, "", "", environment);
    EXPECT_EQ(entry.info, c.info) << c.arguments[0];
    EXPECT_EQ(entry.parsed.ok, c.info == InfoRequest::kNone) << c.arguments[0];
  }
  EXPECT_TRUE(g_boxes.empty());
  const std::string usage = UsageForTerminal();
  EXPECT_EQ(usage.rfind(UsageTitle() + "\n  SYNTAX: VexPly <Vex1 Vex2...> [/Switches]\n  Switches:\n", 0), 0u) << usage;
  // The box text ends its lines in CR LF, the terminal text in a bare line feed.
  EXPECT_EQ(usage.find('\r'), std::string::npos);
  EXPECT_EQ(VersionText().rfind("VexPly (orvkit) ", 0), 0u);
  EXPECT_NE(VersionText().find("(VexPlay V4.0i)"), std::string::npos);
}

TEST(SdlMessageBox, WithoutADisplayWritesToStandardError) {
  // The 1 replaces a driver already set in the environment, and the setting lasts for the rest of
  // the process.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  const platform::MessageBoxRequest request{"line one\r\nline two\r\n", "Title", platform::BoxIcon::kNone};
  EXPECT_EQ(ShowSdlMessageBox(request), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nline one\nline two\n");
}

}  // namespace
}  // namespace orv::player
