// The status window on a terminal: the status line on standard error, questions on
// the controlling terminal, interrupt as the close request.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>

#include "orvutil/status/interrupt.h"
#include "orvutil/status/status_texts.h"
#include "orvutil/status/status_ui.h"
#include "orvutil/status/text_fit.h"
#include "platform/clock.h"

namespace orv::status {
namespace {

using platform::BoxButtons;

// In nanoseconds, so plain output gets at most one status line per second, however often the line
// changes.
constexpr uint64_t kPlainLineIntervalNs = 1000000000ULL;
constexpr size_t kDefaultTerminalWidth = 80;
// Written after a redrawn line to wipe what a longer earlier line left to its right.
constexpr std::string_view kClearToEnd = "\x1b[K";
// Back to the start of the line and clear it.
constexpr std::string_view kClearLine = "\r\x1b[K";

// A write may take only part of the text, so the loop goes on with the rest and retries after a
// signal. Other errors drop the remainder silently, and a negative descriptor writes nothing.
void WriteAll(int fd, std::string_view text) {
  while (fd >= 0 && !text.empty()) {
    const ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text.remove_prefix(static_cast<size_t>(done));
  }
}

size_t TerminalWidth(int fd) {
  // A reported width of 0 or 1 also falls back to 80, so the result is at least 2 and a caller may
  // subtract one column.
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return kDefaultTerminalWidth;
}

// The letters of a box's buttons, the default in upper case: "[y/N]".
std::string ChoiceText(BoxButtons buttons, int default_button) {
  // The letters stand in button order from the left, because default_button indexes them:
  // kYesNoCancel with default 2 gives "[y/n/C]".
  std::string_view letters = buttons == BoxButtons::kYesNo        ? "yn"
                             : buttons == BoxButtons::kYesNoCancel ? "ync"
                             : buttons == BoxButtons::kOkCancel    ? "oc"
                                                                   : "o";
  std::string text = "[";
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i) text += '/';
    const char letter = letters[i];
    text += static_cast<int>(i) == default_button ? static_cast<char>(std::toupper(letter)) : letter;
  }
  return text + "]";
}

// The button an answer names; -1 when it names none. An empty answer is the default.
int ButtonOfAnswer(std::string answer, BoxButtons buttons, int default_button) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  size_t start = 0;
  while (start < answer.size() && std::isspace(static_cast<unsigned char>(answer[start]))) ++start;
  answer.erase(0, start);
  for (char &c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (answer.empty()) return default_button;
  const int count = platform::BoxButtonCount(buttons);
  for (int i = 0; i < count; ++i) {
    const int result = platform::BoxButtonResult(buttons, i);
    const std::string_view word = result == platform::kBoxYes   ? "yes"
                                  : result == platform::kBoxNo  ? "no"
                                  : result == platform::kBoxOk  ? "ok"
                                                                : "cancel";
    // Only the whole word or its first letter counts: "y" and "yes" match, "ye" gives -1 and Ask
    // puts the question again.
    if (answer == word || answer == word.substr(0, 1)) return i;
  }
  return -1;
}

// Works in one of two modes, fixed at construction: on a terminal the status line is redrawn in
// place, otherwise lines are appended at a limited rate. The interrupt watch lives from Open to
// Close.
class TerminalUi final : public StatusUi {
 public:
  explicit TerminalUi(const TerminalPlaces &places) : places_(places) {
    in_place_ = ::isatty(places_.status_fd) == 1;
  }
  ~TerminalUi() override {
    Close();
    if (owned_tty_ >= 0) ::close(owned_tty_);
  }

  bool Open(const std::string &title, const std::string &footer) override {
    watch_.emplace();
    open_ = true;
    std::string heading = title;
    if (!footer.empty()) heading += std::string(kReportSeparator) + footer;
    WriteAll(places_.status_fd, heading + "\n");
    return true;
  }

  void ShowLine(const std::string &line) override {
    if (!open_) return;
    line_ = line;
    if (in_place_) {
      DrawInPlace();
      return;
    }
    const uint64_t now = platform::MonotonicNanos();
    // The first line is written at once, later ones only a second after the last one written. With
    // lines at 0, 0.4 and 1.1 s, the first and third appear; if the window closes before the third
    // comes, Close writes the second.
    if (!printed_plain_ || now - last_plain_ns_ >= kPlainLineIntervalNs) {
      WriteAll(places_.status_fd, line + "\n");
      printed_plain_ = true;
      last_plain_ns_ = now;
      plain_pending_ = false;
    } else {
      plain_pending_ = true;
    }
  }

  void ShowDone() override {}

  UserRequest Poll() override {
    // Ask sets this when an interrupt broke off an ordinary question. ReadLine had already taken
    // that interrupt from the watch, so the count alone would no longer show it.
    if (close_pending_) {
      close_pending_ = false;
      return UserRequest::kClose;
    }
    if (watch_ && watch_->Take() > 0) return UserRequest::kClose;
    return UserRequest::kNone;
  }

  void WaitForDone() override {
    // When input is not a terminal, as with a pipe or a file, nobody can press Enter, so there is
    // no wait.
    if (::isatty(places_.wait_fd) != 1) return;
    FinishLine();
    WriteAll(places_.status_fd, std::string(kPressEnterToClose));
    std::string ignored;
    // The result doesn't matter: Enter, end of input and an interrupt all end the wait.
    ReadLine(places_.wait_fd, &ignored);
    WriteAll(places_.status_fd, "\n");
  }

  int Ask(const Question &question) override {
    if (question.buttons == BoxButtons::kOk) {
      Say(question.caption.empty() ? question.text : question.caption + ": " + question.text);
      return platform::kBoxOk;
    }
    const int fd = QuestionDescriptor();
    const std::string prompt = question.text + " " + ChoiceText(question.buttons, question.default_button);
    if (fd < 0) {
      // With nobody to ask, an interrupt means stop; other questions take their default.
      const int result = question.is_cancel_question
                             ? platform::kBoxYes
                             : platform::BoxButtonResult(question.buttons, question.default_button);
      Say(prompt + " " + AnswerWord(result) + std::string(kNoTerminalAnswer));
      return result;
    }
    for (;;) {
      // Removes the drawn status line so that the prompt doesn't start behind it when both go to
      // the same terminal.
      if (in_place_ && drawn_) WriteAll(places_.status_fd, kClearLine);
      WriteAll(fd, prompt + " ");
      std::string answer;
      const ReadResult read = ReadLine(fd, &answer);
      if (read == ReadResult::kInterrupted) {
        WriteAll(fd, "\n");
        if (question.is_cancel_question) return platform::kBoxYes;
        close_pending_ = true;  // handled as a close request at the next look
        // The rightmost button answers for the interrupted question, and the close request itself
        // follows from Poll.
        return platform::BoxButtonResult(question.buttons, platform::BoxButtonCount(question.buttons) - 1);
      }
      if (read == ReadResult::kEnd) {
        WriteAll(fd, "\n");
        return platform::BoxButtonResult(question.buttons, question.default_button);
      }
      const int button = ButtonOfAnswer(answer, question.buttons, question.default_button);
      if (button >= 0) {
        // The Enter that ended the answer moved the cursor off the status line, so there is no
        // drawn line left to clear or finish.
        drawn_ = false;
        return platform::BoxButtonResult(question.buttons, button);
      }
    }
  }

  void Close() override {
    if (!open_) return;
    // The last text may have been held back by the rate limit; without this the final status would
    // be missing from plain output.
    if (plain_pending_) WriteAll(places_.status_fd, line_ + "\n");
    plain_pending_ = false;
    FinishLine();
    watch_.reset();
    open_ = false;
  }

  void *Handle() const override { return nullptr; }
  bool Visible() const override { return open_; }

 private:
  enum class ReadResult { kLine, kEnd, kInterrupted };

  static std::string AnswerWord(int result) {
    return result == platform::kBoxYes ? "yes" : result == platform::kBoxNo ? "no" : result == platform::kBoxOk ? "ok" : "cancel";
  }

  void DrawInPlace() {
    const size_t width = TerminalWidth(places_.status_fd);
    std::string text(1, '\r');
    // One column stays free, 79 characters on an 80-column terminal. A line that wrapped could not
    // be redrawn, since the carriage return only reaches the start of the last row.
    text += FitCharacters(line_, width - 1);
    text += kClearToEnd;
    WriteAll(places_.status_fd, text);
    drawn_ = true;
  }

  // Moves below the drawn line so that later output doesn't overwrite it.
  void FinishLine() {
    if (in_place_ && drawn_) WriteAll(places_.status_fd, "\n");
    drawn_ = false;
  }

  // A line of its own on the status output, keeping the status line below it.
  void Say(const std::string &text) {
    if (in_place_ && drawn_) WriteAll(places_.status_fd, kClearLine);
    WriteAll(places_.status_fd, text + "\n");
    if (in_place_ && open_ && drawn_) DrawInPlace();
  }

  int QuestionDescriptor() {
    if (places_.question_fd >= 0) return places_.question_fd;
    if (places_.question_fd != kControllingTerminal) return -1;
    // Opened at the first question and kept until destruction. A failed open leaves -1, so Ask
    // takes the no-terminal path and the next question tries again.
    if (owned_tty_ < 0) owned_tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return owned_tty_;
  }

  // Reads up to a line end; an interrupt (Ctrl-C) ends the wait.
  ReadResult ReadLine(int fd, std::string *line) {
    std::optional<InterruptWatch> local;
    // Questions can come while no window is open; a watch for just this read keeps Ctrl-C from
    // ending the program.
    if (!watch_) local.emplace();
    InterruptWatch &watch = watch_ ? *watch_ : *local;
    for (;;) {
      pollfd waits[2] = {{fd, POLLIN, 0}, {watch.wake_descriptor(), POLLIN, 0}};
      const int ready = ::poll(waits, watch.wake_descriptor() >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno != EINTR) return ReadResult::kEnd;
      // Checked before the input, so an interrupt wins over characters that arrived with it. It is
      // also checked when a signal broke off poll, which covers a watch without a descriptor.
      if (watch.Take() > 0) return ReadResult::kInterrupted;
      if (ready <= 0 || !(waits[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char c = 0;
      // One byte at a time, so nothing after the line end is taken from the descriptor.
      const ssize_t got = ::read(fd, &c, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Text cut off by the end of input still counts as an answer: "y" without a line end is a
      // line, nothing at all is kEnd.
      if (got <= 0) return line->empty() ? ReadResult::kEnd : ReadResult::kLine;
      if (c == '\n' || c == '\r') return ReadResult::kLine;
      line->push_back(c);
    }
  }

  TerminalPlaces places_;
  bool in_place_ = false;
  bool open_ = false;
  // True while the cursor stands behind a status line drawn in place.
  bool drawn_ = false;
  bool printed_plain_ = false;
  // True while line_ holds a text that plain output has not shown yet.
  bool plain_pending_ = false;
  bool close_pending_ = false;
  uint64_t last_plain_ns_ = 0;
  std::string line_;
  std::optional<InterruptWatch> watch_;
  // Only the terminal opened here is closed by the destructor; a question_fd given in places_ is
  // left open.
  int owned_tty_ = -1;
};

}  // namespace

std::unique_ptr<StatusUi> MakeTerminalUi(const TerminalPlaces &places) {
  return std::make_unique<TerminalUi>(places);
}

}  // namespace orv::status
