// What the status window needs from the place it is shown: a terminal or an SDL
// window. The exported Status* and ORVDialog* functions hold the rules (cancel,
// questions, closing); an implementation only shows and asks.
#pragma once

#include <memory>
#include <string>

#include "platform/message_box.h"

namespace orv::status {

struct Question {
  std::string text;
  std::string caption;
  platform::BoxButtons buttons = platform::BoxButtons::kYesNo;
  int default_button = 0;  // from the left
  platform::BoxIcon icon = platform::BoxIcon::kQuestion;
  // The cancel question: an interrupt while it is asked answers Yes.
  bool is_cancel_question = false;
};

// What the user did since the last look.
enum class UserRequest { kNone, kButton, kClose, kRestored };

class StatusUi {
 public:
  virtual ~StatusUi() = default;

  // Shows the title and footer; false when nothing could be shown.
  virtual bool Open(const std::string &title, const std::string &footer) = 0;
  virtual void ShowLine(const std::string &line) = 0;
  // The Cancel button becomes Done.
  virtual void ShowDone() = 0;
  // Handles what is pending without waiting.
  virtual UserRequest Poll() = 0;
  // Waits until the user presses Done or closes.
  virtual void WaitForDone() = 0;
  // A box result (platform::kBoxYes, kBoxNo, kBoxOk, kBoxCancel).
  virtual int Ask(const Question &question) = 0;
  virtual void Close() = 0;
  // The window, or null for the terminal.
  virtual void *Handle() const = 0;
  // True while the status is shown.
  virtual bool Visible() const = 0;
};

// Where the terminal implementation writes and asks. The status line goes to
// status_fd; questions go to and are read from question_fd (kControllingTerminal:
// /dev/tty, opened when a question comes; kNoTerminal: none, defaults are taken).
inline constexpr int kControllingTerminal = -1;
inline constexpr int kNoTerminal = -2;
struct TerminalPlaces {
  int status_fd = 2;
  int question_fd = kControllingTerminal;
  int wait_fd = 0;  // Enter is read here for "Done. Press Enter to close."
};

std::unique_ptr<StatusUi> MakeTerminalUi(const TerminalPlaces &places);
// Null when no SDL window can be made.
std::unique_ptr<StatusUi> MakeSdlUi();

// The implementation StatusOpen and the dialog runner use: SDL when the program
// already has an SDL video window or ORV_STATUS=sdl asks for it, else the terminal.
std::unique_ptr<StatusUi> MakeChosenUi();
// The chosen implementation opened, falling back to the terminal; null when neither
// opens.
std::unique_ptr<StatusUi> OpenChosenUi(const std::string &title, const std::string &footer);

// Tests point the terminal implementation at a pseudo-terminal; a negative status_fd
// goes back to the defaults.
void SetTerminalPlacesForTesting(const TerminalPlaces *places);

}  // namespace orv::status
