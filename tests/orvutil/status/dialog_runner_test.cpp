// The dialog runner on the terminal: the worker's result, Cancel and Done.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "orvutil.h"
#include "orvutil/status/pty.h"
#include "orvutil/status/status_ui.h"

namespace orv::status {
namespace {

using testing::Pty;

// The callbacks are plain function pointers without captured state, so they report through these
// globals, which SetUp resets for each test.
std::atomic<int> g_commands{0};
std::atomic<bool> g_stop{false};

uint32_t ReturnArgument(void *argument, void *) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)); }

// Runs until the dialog is asked to cancel, after telling the test it has started.
uint32_t WaitForCancel(void *argument, void *) {
  // Signals that the job is running, then spins until CountCommand sees command 2; without that
  // command it would never return.
  static_cast<std::atomic<bool> *>(argument)->store(true);
  while (!g_stop.load()) {
  }
  return 7;
}

int32_t CountCommand(int32_t command, void *) {
  if (command == 2) g_stop.store(true);
  ++g_commands;
  return 0;
}

class DialogRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands = 0;
    g_stop = false;
    places_ = TerminalPlaces{pty_.slave(), pty_.slave(), pty_.slave()};
    SetTerminalPlacesForTesting(&places_);
  }
  // Undone before the fixture dies, since the override points at its member places_.
  void TearDown() override { SetTerminalPlacesForTesting(nullptr); }
  Pty pty_;
  TerminalPlaces places_;
};

TEST_F(DialogRunner, AFailingJobOrCloseWhenDoneClosesAtOnce) {
  // Nothing is typed here, so a dialog that waited for Enter would hang the test. Result 5 closes
  // although the close flag is 0; result 0 closes because the flag is 1.
  EXPECT_EQ(ORVDialogInit(nullptr, nullptr, reinterpret_cast<void *>(5), 1, 0, &ReturnArgument, &CountCommand), 5u);
  EXPECT_EQ(ORVDialogInit(nullptr, nullptr, reinterpret_cast<void *>(0), 1, 1, &ReturnArgument, &CountCommand), 0u);
  EXPECT_EQ(g_commands.load(), 0);
  EXPECT_EQ(pty_.Output().find("Done!"), std::string::npos);
}

TEST_F(DialogRunner, ASuccessfulJobWaitsForDone) {
  // Typed ahead because the call below blocks; the line waits in the terminal until the dialog
  // reads it.
  pty_.Type("\n");
  EXPECT_EQ(ORVDialogInit(nullptr, nullptr, nullptr, 1, 0, &ReturnArgument, &CountCommand), 0u);
  const std::string out = pty_.Output();
  EXPECT_NE(out.find(std::string(program_invocation_short_name) + " - Done!"), std::string::npos) << out;
  EXPECT_NE(out.find("Done. Press Enter to close."), std::string::npos);
  EXPECT_EQ(g_commands.load(), 1);
}

TEST_F(DialogRunner, InterruptBeforeTheEndTellsTheJobAndTheDialogStays) {
  std::atomic<bool> started{false};
  std::thread user([&] {
    // Holds the signal back until the job runs, so it cannot arrive before there is something to
    // cancel.
    while (!started.load()) {
    }
    ::kill(::getpid(), SIGINT);
  });
  EXPECT_EQ(ORVDialogInit(nullptr, nullptr, &started, 1, 1, &WaitForCancel, &CountCommand), 7u);
  user.join();
  EXPECT_EQ(g_commands.load(), 1);
}

TEST_F(DialogRunner, NoWorkerMeansNoDialog) {
  EXPECT_EQ(ORVDialogInit(nullptr, nullptr, nullptr, 1, 1, nullptr, &CountCommand), 0u);
  EXPECT_NE(pty_.Output().find("Couldn't create window."), std::string::npos);
}

}  // namespace
}  // namespace orv::status
