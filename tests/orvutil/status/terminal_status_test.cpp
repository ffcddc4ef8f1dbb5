// The status window on a terminal, driven through a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "orvutil.h"
#include "orvutil/status/pty.h"
#include "orvutil/status/status_ui.h"
#include "platform/clock.h"

namespace orv::status {
namespace {

using testing::Pty;

int g_cancel_calls = 0;
// Passed to StatusOpen as the cancel callback, so the tests can tell that an accepted cancel
// reports once and a declined one not at all.
void CountCancel() { ++g_cancel_calls; }

class TerminalStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cancel_calls = 0;
    StatusInit(nullptr, nullptr, 0);
    Use(pty_.slave(), pty_.slave(), pty_.slave());
  }
  void TearDown() override {
    StatusClose(0);
    SetTerminalPlacesForTesting(nullptr);
  }
  // May be called again within a test to replace the terminal that SetUp chose. The tests do so
  // before opening the window, and the address handed over stays valid because places_ is a
  // member.
  void Use(int status_fd, int question_fd, int wait_fd) {
    places_ = TerminalPlaces{status_fd, question_fd, wait_fd};
    SetTerminalPlacesForTesting(&places_);
  }
  // The width of 40 columns decides where the status line is cut.
  Pty pty_{40};
  TerminalPlaces places_;
};

TEST_F(TerminalStatus, FooterOnceThenTheStatusLineRedrawnInPlaceAndCutToTheWidth) {
  ASSERT_EQ(StatusOpen("Convert", "ORV Video Tools", nullptr), 1);
  StatusSet("Compressing frame 1 of 3");
  StatusSet(std::string(60, 'x').c_str());
  const std::string out = pty_.Output();
  EXPECT_EQ(out.find("Convert - ORV Video Tools\n"), 0u);
  EXPECT_NE(out.find("\rLoading...\x1b[K"), std::string::npos);
  EXPECT_NE(out.find("\rCompressing frame 1 of 3\x1b[K"), std::string::npos);
  // Of the 60 characters 39 remain, one less than the 40 columns, so the line never fills the last
  // column, where a terminal could wrap and spoil the redraw in place.
  EXPECT_NE(out.find("\r" + std::string(39, 'x') + "\x1b[K"), std::string::npos);
  EXPECT_EQ(out.find(std::string(40, 'x')), std::string::npos);
}

TEST_F(TerminalStatus, StatusAskLeavesTheAnswerInTheStatusLine) {
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  // Enter alone takes the default, which the prompt shows as the capital letter. In the last case
  // "maybe" is no answer, so the question goes on to read "NO", which counts whatever its case.
  struct Case {
    const char *typed;
    uint8_t default_no;
    int32_t result;
    const char *prompt;
    const char *line;
  } cases[] = {
      {"y\n", 1, 1, "Keep going? [y/N] ", "\rKeep going? Yes.\x1b[K"},
      {"\n", 1, 0, "Keep going? [y/N] ", "\rKeep going? No.\x1b[K"},
      {"\n", 0, 1, "Keep going? [Y/n] ", "\rKeep going? Yes.\x1b[K"},
      {"maybe\nNO\n", 0, 0, "Keep going? [Y/n] ", "\rKeep going? No.\x1b[K"},
  };
  for (const Case &c : cases) {
    // Empties the output so that the text of the case before cannot satisfy the searches below.
    pty_.Output();
    pty_.Type(c.typed);
    EXPECT_EQ(StatusAsk("Keep going?", c.default_no), c.result) << c.typed;
    const std::string out = pty_.Output();
    EXPECT_NE(out.find(c.prompt), std::string::npos) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}

TEST_F(TerminalStatus, ASecondCancelDoesNotAskAgain) {
  ASSERT_EQ(StatusOpen("Convert", "", &CountCancel), 1);
  pty_.Type("y\n");
  EXPECT_EQ(StatusDoCancel(), 1);
  EXPECT_NE(pty_.Output().find("Do you want to cancel? [y/N]"), std::string::npos);
  // Nothing is typed for this call: the earlier yes is remembered, so it returns 1 without a
  // prompt and without a second callback.
  EXPECT_EQ(StatusDoCancel(), 1);
  EXPECT_EQ(pty_.Output().find("Do you want to cancel?"), std::string::npos);
  EXPECT_EQ(g_cancel_calls, 1);
}

TEST_F(TerminalStatus, InterruptAsksToCancelAndNoKeepsGoing) {
  ASSERT_EQ(StatusOpen("Convert", "", &CountCancel), 1);
  // Typed ahead of the signal, since the prompt reads its reply on this thread. No returns 0 and
  // leaves the window open, so the next interrupt can ask again.
  pty_.Type("n\n");
  ::raise(SIGINT);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_NE(pty_.Output().find("Do you want to cancel? [y/N]"), std::string::npos);
  EXPECT_EQ(g_cancel_calls, 0);
  pty_.Type("y\n");
  ::raise(SIGINT);
  EXPECT_EQ(StatusCheck(), 1);
  EXPECT_EQ(g_cancel_calls, 1);
  EXPECT_EQ(StatusCheck(), 1);  // the window is gone and stays gone
}

TEST_F(TerminalStatus, ASecondInterruptWhileAskingAnswersYes) {
  ASSERT_EQ(StatusOpen("Convert", "", &CountCancel), 1);
  // The second signal waits until the prompt is visible; sent earlier, it could merge with the
  // first one. Nothing is typed, so the yes can only come from the signal.
  std::thread user([this] {
    pty_.WaitFor("Do you want to cancel?");
    ::kill(::getpid(), SIGINT);
  });
  ::raise(SIGINT);
  EXPECT_EQ(StatusCheck(), 1);
  user.join();
  EXPECT_EQ(g_cancel_calls, 1);
}

TEST_F(TerminalStatus, WithoutATerminalQuestionsTakeTheirDefaultAndSaySo) {
  Use(pty_.slave(), kNoTerminal, pty_.slave());
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  // The second argument makes No the default, so the result is 0; in the next call the default is
  // Yes and the result 1.
  EXPECT_EQ(StatusAsk("Replace it?", 1), 0);
  EXPECT_EQ(StatusAsk("Replace it?", 0), 1);
  const std::string out = pty_.Output();
  EXPECT_NE(out.find("Replace it? [y/N] no (no terminal: the default answer)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Replace it? [Y/n] yes (no terminal: the default answer)\n"), std::string::npos) << out;
}

TEST_F(TerminalStatus, OutsideATerminalPlainLinesAtMostOnceASecond) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  Use(pipe_fds[1], kNoTerminal, pipe_fds[1]);
  // Time stands still until the test moves it. "Loading..." uses up the first second, so frames 1
  // and 2 are not written; after 1000 ms frame 3 is, and frame 4 is held until StatusClose writes
  // it as the last status.
  platform::ManualClock clock;
  ASSERT_EQ(StatusOpen("Convert", "footer", nullptr), 1);
  StatusSet("frame 1");
  StatusSet("frame 2");
  clock.AdvanceMillis(1000);
  StatusSet("frame 3");
  StatusSet("frame 4");
  StatusClose(1);  // no terminal to press Enter on: closes at once
  ::close(pipe_fds[1]);
  // One read is enough: the writing end is closed and the short text is already in the pipe, well
  // under 256 bytes.
  std::string out(256, '\0');
  out.resize(static_cast<size_t>(::read(pipe_fds[0], out.data(), out.size())));
  ::close(pipe_fds[0]);
  EXPECT_EQ(out, "Convert - footer\nLoading...\nframe 3\nframe 4\n");
}

TEST_F(TerminalStatus, CloseWithWaitingAsksForEnterUnlessToldNotToWait) {
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  // Enter is queued first because StatusClose(1) waits for it on this thread.
  pty_.Type("\n");
  StatusClose(1);
  EXPECT_NE(pty_.Output().find("Done. Press Enter to close."), std::string::npos);

  // The last argument 1 turns the waiting off even when StatusClose is asked to wait. No Enter is
  // typed here, so a wait would hang the test.
  StatusInit(nullptr, nullptr, 1);
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  StatusClose(1);
  EXPECT_EQ(pty_.Output().find("Press Enter"), std::string::npos);
}

TEST_F(TerminalStatus, CallsFromAnotherThreadAreRefused) {
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  pty_.Output();
  // Starts at -1 to show that the call really returned. The default of the question is Yes, which
  // would give 1, so a 0 means refusal and not the default answer.
  int32_t asked = -1;
  std::thread other([&] {
    StatusSet("from elsewhere");
    asked = StatusAsk("Go?", 0);
  });
  // The join has to come before asked is read, as the other thread writes it.
  other.join();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(pty_.Output(), "");
}

TEST_F(TerminalStatus, LongTextsAreCutAtACharacterBoundary) {
  Use(pty_.slave(), kNoTerminal, pty_.slave());
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  std::string accents;
  for (int i = 0; i < 80; ++i) accents += "\xc3\xa9";  // 160 bytes of two-byte characters
  pty_.Output();
  StatusAsk(accents.c_str(), 1);
  const std::string out = pty_.Output();
  // The 50th character would need bytes 99 and 100. A plain cut at 99 bytes would leave its first
  // byte, 0xC3, alone at the end, which the last check rules out.
  const std::string kept = accents.substr(0, 98);  // 49 characters fit in 99 bytes
  EXPECT_NE(out.find(kept + " [y/N]"), std::string::npos);
  EXPECT_EQ(out.find(kept + "\xc3"), std::string::npos);
}

TEST_F(TerminalStatus, OverwriteAsksOnlyAboutFilesThatExist) {
  const std::string name = ::testing::TempDir() + "overwrite_me.bin";
  // Removes what an earlier run may have left, so that the first call finds no file and returns 1
  // without a question.
  std::remove(name.c_str());
  EXPECT_EQ(overwrite(name.c_str(), 0), 1);
  EXPECT_EQ(pty_.Output(), "");
  std::ofstream(name) << "old";
  ASSERT_EQ(StatusOpen("Convert", "", nullptr), 1);
  pty_.Type("\n");
  EXPECT_EQ(overwrite(name.c_str(), 0), 0);
  EXPECT_NE(pty_.Output().find("File " + name + " exists, overwrite? [y/N] "), std::string::npos);
  pty_.Type("y\n");
  EXPECT_EQ(overwrite(name.c_str(), 1), 1);
  std::remove(name.c_str());
}

TEST_F(TerminalStatus, CheckForDupComparesFullNamesWithoutCase) {
  Use(pty_.slave(), kNoTerminal, pty_.slave());
  // The first name resolves to movie.avi, which equals the second apart from case, so the result
  // is 0 with a message. Different names give 1.
  EXPECT_EQ(CheckForDup("clip/../movie.avi", "MOVIE.AVI"), 0);
  EXPECT_NE(pty_.Output().find("Output filename must be different than the input filename."), std::string::npos);
  EXPECT_EQ(CheckForDup("movie.avi", "movie.vxr"), 1);
}

TEST_F(TerminalStatus, DialogAskKindsChooseButtonsAndDefault) {
  // In these kinds 32 adds the Cancel choice, and the rest picks the default: 0 No, 1 Yes, 2
  // Cancel. So 34 is 32 + 2 and Enter gives 2, while a typed answer overrides the default.
  struct Case {
    int32_t kind;
    const char *typed;
    const char *choices;
    int32_t result;
  } cases[] = {
      {0, "\n", "[y/N]", 0},   {1, "\n", "[Y/n]", 1},  {34, "\n", "[y/n/C]", 2},
      {32, "\n", "[y/N/c]", 0}, {33, "c\n", "[Y/n/c]", 2}, {34, "yes\n", "[y/n/C]", 1},
  };
  for (const Case &c : cases) {
    pty_.Output();
    pty_.Type(c.typed);
    EXPECT_EQ(ORVDialogAsk("Go on?", c.kind), c.result) << c.kind;
    EXPECT_NE(pty_.Output().find(std::string("Go on? ") + c.choices), std::string::npos) << c.kind;
  }
}

TEST_F(TerminalStatus, CloseReportsToTheHost) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // The host handle is a socket descriptor carried in a pointer; the test keeps the other end and
  // reads as the host.
  StatusInit(nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(pair[0])), 1);
  ASSERT_EQ(StatusOpen("Convert", "ORV", nullptr), 1);
  StatusSet("Compressing frame 3 of 9");
  StatusClose(0);
  const std::string text = std::string("Convert - ORV\r\n  Compressing frame 3 of 9") + '\0';
  // The report is a header of four 32-bit words, 16 bytes, and then the text. Here the text is 42
  // bytes with its closing zero, which the length in the header counts, so 58 bytes are expected.
  std::string got(16 + text.size(), '\0');
  ASSERT_EQ(::recv(pair[1], got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
  // Joins the low two bytes of a header word, lowest first: 0x34 and 0x12 give 0x1234, which is
  // 4660.
  auto word = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(got[i * 4])) |
           static_cast<uint32_t>(static_cast<uint8_t>(got[i * 4 + 1])) << 8;
  };
  EXPECT_EQ(word(0), 0x4Au);
  EXPECT_EQ(word(2), 4660u);
  EXPECT_EQ(word(3), text.size());
  EXPECT_EQ(got.substr(16), text);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace orv::status
