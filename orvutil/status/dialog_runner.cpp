// The dialog runner: the front end's job on a second thread while this thread shows
// the dialog (here: the status implementation) and takes Cancel and Done.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "orvutil.h"
#include "orvutil/status/status_state.h"
#include "orvutil/status/status_texts.h"
#include "orvutil/status/text_fit.h"
#include "platform/clock.h"

namespace orv::status {
namespace {

constexpr int kCancelCommand = 2;
// The longest the loop sleeps, and so roughly how late a timer tick or a user request can be
// noticed.
constexpr int kLookIntervalMs = 50;

// State of one dialog. It lives on the stack of ORVDialogInit, and its address is what the worker,
// command and timer callbacks receive, so they must not keep it after that call returns.
struct Runner {
  std::string caption;
  std::unique_ptr<StatusUi> ui;
  std::atomic<uint32_t> result{0};
  std::atomic<bool> finished{false};
  int done_pipe[2] = {-1, -1};
  ORVDialogTimerFn timer = nullptr;
  uint32_t interval_ms = 0;
  uint64_t next_tick_ns = 0;
};

// Guards g_runner and the timer fields, which ORVDialogSetTimer may change from another thread. It
// is not recursive, so it must be released before calling back into the front end.
std::mutex g_runner_mutex;
Runner *g_runner = nullptr;  // the dialog being run, if any

std::string ProgramCaption() {
  const char *name = program_invocation_short_name;
  return FitText(name ? name : "", kCaptionChars);
}

void TickTimer(Runner &runner) {
  std::unique_lock lock(g_runner_mutex);
  const ORVDialogTimerFn timer = runner.timer;
  if (!timer || runner.interval_ms == 0) return;
  const uint64_t now = platform::MonotonicNanos();
  if (now < runner.next_tick_ns) return;
  // Counted from now, not from the time that was due, so missed ticks are not made up: at an
  // interval of 1000 ms, a tick run 40 ms late puts the next one 1000 ms after itself.
  runner.next_tick_ns = now + uint64_t{runner.interval_ms} * 1000000ULL;
  // The callback may call ORVDialogSetTimer or show a message, and both take this mutex.
  lock.unlock();
  timer(&runner);
}

// Waits for the worker, handling the user and the timer, until it has finished.
void RunUntilFinished(Runner &runner, ORVDialogCommandFn command) {
  while (!runner.finished.load()) {
    pollfd wait{runner.done_pipe[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, kLookIntervalMs);
    // An interrupted wait carries on. Any other error ends the loop, and the caller's join then
    // waits for the worker.
    if (ready < 0 && errno != EINTR) break;
    TickTimer(runner);
    // Closing before the job has finished only tells the job; the dialog stays.
    if (runner.ui->Poll() != UserRequest::kNone && command) command(kCancelCommand, &runner);
  }
}

int DialogBoxResult(const Question &question) {
  std::unique_lock lock(g_runner_mutex);
  if (g_runner && g_runner->ui) {
    StatusUi *ui = g_runner->ui.get();
    // Released before asking, since holding it until the user answers would block timer ticks and
    // ORVDialogSetTimer.
    lock.unlock();
    return ui->Ask(question);
  }
  lock.unlock();
  return AskQuestion(question);
}

std::string DialogCaption() {
  std::lock_guard lock(g_runner_mutex);
  return g_runner ? g_runner->caption : StatusCaption();
}

}  // namespace
}  // namespace orv::status

using namespace orv::status;
using orv::platform::BoxButtons;

// Runs worker on a new thread and returns its result, or 0 when no dialog could be opened.
extern "C" ORV_API uint32_t ORVDialogInit(void *, void *, void *argument, int32_t, uint32_t close_when_done,
                                          ORVDialogWorkerFn worker, ORVDialogCommandFn command) noexcept {
  Runner runner;
  try {
    runner.caption = ProgramCaption();
    {
      std::lock_guard lock(g_runner_mutex);
      // Only one dialog runs at a time: if one is registered, or worker is null, ui stays empty
      // and the call fails below.
      if (!g_runner && worker && ::pipe(runner.done_pipe) == 0) runner.ui = OpenChosenUi(runner.caption, "");
      if (runner.ui) g_runner = &runner;
    }
    if (!runner.ui) {
      if (runner.done_pipe[0] >= 0) ::close(runner.done_pipe[0]), ::close(runner.done_pipe[1]);
      // Called after the lock is released, because DialogCaption takes the same mutex.
      ORVDialogMessage(std::string(kCouldNotCreateWindow).c_str(), 0);
      return 0;
    }
    std::thread job([&runner, worker, argument] {
      runner.result.store(worker(argument, &runner));
      // Set after the result and before the byte is written, so that when the pipe wakes the loop
      // it already sees finished as true.
      runner.finished.store(true);
      const char byte = 1;
      [[maybe_unused]] ssize_t ignored = ::write(runner.done_pipe[1], &byte, 1);
    });
    RunUntilFinished(runner, command);
    // The thread refers to runner, so it must end before runner is read for the last time and
    // destroyed.
    job.join();
    // Only a result of 0 without close_when_done keeps the dialog up for Done; command then gets
    // the same code as for a cancel.
    if (runner.result.load() == 0 && !close_when_done) {
      char caption[kCaptionChars + 16];
      std::snprintf(caption, sizeof caption, kDoneCaptionFormat, runner.caption.c_str());
      runner.ui->ShowLine(caption);
      runner.ui->ShowDone();
      runner.ui->WaitForDone();
      if (command) command(kCancelCommand, &runner);
    }
  } catch (...) {
  }
  {
    std::lock_guard lock(g_runner_mutex);
    // Unregistered before Close, so that later questions and captions no longer look for this
    // dialog's ui.
    if (g_runner == &runner) g_runner = nullptr;
  }
  if (runner.ui) runner.ui->Close();
  for (int fd : runner.done_pipe) {
    if (fd >= 0) ::close(fd);
  }
  return runner.result.load();
}

extern "C" ORV_API int32_t ORVDialogAsk(const char *question, int32_t kind) noexcept {
  try {
    // Kinds 32 to 63 offer a third button, and the low five bits pick the number passed after the
    // buttons: kind 34 gives Cancel as well and the number 2.
    const bool three = kind >= 32 && kind <= 63;
    const int low = kind & 31;
    Question ask{question ? question : "", DialogCaption(), three ? BoxButtons::kYesNoCancel : BoxButtons::kYesNo,
                 low == 0 ? 1 : low == 2 ? 2 : 0, orv::platform::BoxIcon::kQuestion, false};
    const int result = DialogBoxResult(ask);
    // Yes is 1 and No is 0; any other outcome, an exception included, is 2.
    return result == orv::platform::kBoxYes ? 1 : result == orv::platform::kBoxNo ? 0 : 2;
  } catch (...) {
    return 2;
  }
}

extern "C" ORV_API int32_t ORVDialogMessage(const char *text, int32_t kind) noexcept {
  try {
    const bool two = kind >= 32 && kind <= 63;
    Question message{text ? text : "", DialogCaption(), two ? BoxButtons::kOkCancel : BoxButtons::kOk,
                     (kind & 31) == 2 ? 1 : 0, orv::platform::BoxIcon::kInformation, false};
    // Here 0 means OK, unlike in ORVDialogAsk, where 0 means No.
    return DialogBoxResult(message) == orv::platform::kBoxOk ? 0 : 2;
  } catch (...) {
    return 2;
  }
}

extern "C" ORV_API void ORVDialogSetTimer(ORVDialogTimerFn timer, uint32_t interval_ms) noexcept {
  std::lock_guard lock(g_runner_mutex);
  // Without a running dialog the call has no effect, so a timer cannot be set in advance. A null
  // timer or an interval of 0 stops the ticks.
  if (!g_runner) return;
  g_runner->timer = timer;
  g_runner->interval_ms = interval_ms;
  // The first tick comes one full interval from now, not at once.
  g_runner->next_tick_ns = orv::platform::MonotonicNanos() + uint64_t{interval_ms} * 1000000ULL;
}
