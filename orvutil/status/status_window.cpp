// The exported status window: one per process, owned by the thread that opened it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "orvutil.h"
#include "orvutil/status/status_state.h"
#include "orvutil/status/status_texts.h"
#include "orvutil/status/status_ui.h"
#include "orvutil/status/text_fit.h"
#include "platform/host_record.h"

namespace orv::status {
namespace {

// A null ui means no window is open. Title, footer and line survive it, so later questions still
// have a caption, and the three StatusInit fields hold for each window opened after.
struct StatusWindow {
  void *instance = nullptr;
  void *host = nullptr;
  bool close_without_waiting = false;
  std::unique_ptr<StatusUi> ui;
  std::thread::id owner;
  std::string title;
  std::string footer;
  std::string line;
  StatusCancelFn cancel = nullptr;
  bool cancelled = false;
  uint32_t cancel_requests = 0;
  bool closed = false;  // the window went away after a confirmed close request
};

std::mutex g_mutex;  // guards the owner check; the rest belongs to the owner thread
StatusWindow g_window;

// Calls from another thread than the opener's are refused.
bool IsOwner() {
  std::lock_guard lock(g_mutex);
  // With no window open, callers from every thread pass; opening one makes the calling thread the
  // owner.
  return !g_window.ui || g_window.owner == std::this_thread::get_id();
}

void ShowLine(const std::string &line) {
  g_window.line = FitText(line, kStatusLineChars);
  if (g_window.ui) g_window.ui->ShowLine(g_window.line);
}

void SendReportToHost() {
  const int host = HostDescriptor(g_window.host);
  if (host < 0) return;
  // For title "Orv", footer "a.orv" and line "Loading..." this is 3 + 3 + 5 + 4 + 10 = 25
  // characters, sent as 26 bytes.
  std::string text = g_window.title + std::string(kReportSeparator) + g_window.footer +
                     std::string(kReportLineBreak) + g_window.line;
  text.push_back('\0');  // the terminator is counted
  CopyData(g_window.host, nullptr, kHostReportNumber, static_cast<uint32_t>(text.size()), text.data());
}

void DestroyWindow() {
  if (!g_window.ui) return;
  g_window.ui->Close();
  // Other threads read ui in IsOwner, so it is dropped under the lock.
  std::lock_guard lock(g_mutex);
  g_window.ui.reset();
}

// Handles a pending button press or close request, as the window's own messages are.
void HandleUser() {
  if (!g_window.ui) return;
  switch (g_window.ui->Poll()) {
    case UserRequest::kNone:
      break;
    case UserRequest::kButton:
      StatusDoCancel();
      break;
    case UserRequest::kClose:
      // A confirmed button press leaves the window open; a confirmed close request removes it and
      // makes StatusCheck return 1. After a cancel was confirmed earlier, StatusDoCancel returns 1
      // without asking, so the close goes straight through.
      if (StatusDoCancel()) {
        DestroyWindow();
        g_window.closed = true;
      }
      break;
    case UserRequest::kRestored:
      orv::platform::SendHostRecord(HostDescriptor(g_window.host), kHostRestoredMessage, 0, 0, {});
      break;
  }
}

}  // namespace

int HostDescriptor(void *window) {
  const intptr_t value = reinterpret_cast<intptr_t>(window);
  // A handle is the descriptor cast to a pointer: 7 gives 7. Null means no host, so descriptor 0
  // cannot be passed, and values above INT32_MAX would not survive the cast.
  return value > 0 && value <= INT32_MAX ? static_cast<int>(value) : -1;
}

int AskQuestion(const Question &question) {
  if (g_window.ui) return g_window.ui->Ask(question);
  // Asked without Open; the temporary lives until the answer is back.
  return MakeChosenUi()->Ask(question);
}

std::string StatusCaption() { return g_window.title; }

}  // namespace orv::status

using namespace orv::status;

extern "C" ORV_API void *StatusInit(void *instance, void *host_window, uint32_t close_without_waiting) noexcept {
  if (!IsOwner()) return nullptr;
  g_window.instance = instance;
  g_window.host = host_window;
  g_window.close_without_waiting = close_without_waiting != 0;
  return instance;
}

extern "C" ORV_API int32_t StatusOpen(const char *title, const char *footer, StatusCancelFn cancel) noexcept {
  if (!IsOwner()) return 0;
  if (g_window.ui) DestroyWindow();
  g_window.title = FitText(title ? title : "", kCaptionChars);
  g_window.footer = FitText(footer ? footer : "", kFooterChars);
  g_window.cancel = cancel;
  // Reset before the opening can fail, so a failed one does not leave StatusCheck reporting the
  // previous window's close.
  g_window.cancelled = false;
  g_window.cancel_requests = 0;
  g_window.closed = false;
  try {
    auto ui = OpenChosenUi(g_window.title, g_window.footer);
    if (!ui) return 0;
    // Both fields change under one lock, or another thread could see the new window with the old
    // owner.
    std::lock_guard lock(g_mutex);
    g_window.ui = std::move(ui);
    g_window.owner = std::this_thread::get_id();
  } catch (...) {
    return 0;
  }
  ShowLine(std::string(kLoading));
  return 1;
}

extern "C" ORV_API void StatusSet(const char *text) noexcept {
  if (!IsOwner() || !g_window.ui) return;
  try {
    ShowLine(text ? text : "");
    HandleUser();
  } catch (...) {
  }
}

extern "C" ORV_API int32_t StatusCheck(void) noexcept {
  if (!IsOwner()) return 0;
  try {
    HandleUser();
  } catch (...) {
  }
  return g_window.closed ? 1 : 0;
}

extern "C" ORV_API int32_t StatusDoCancel(void) noexcept {
  if (!IsOwner()) return 0;
  ++g_window.cancel_requests;
  if (g_window.cancelled) return 1;
  try {
    // Button 1, No, is the default, so a stray Enter does not cancel.
    Question question{std::string(kAskCancel), g_window.title, orv::platform::BoxButtons::kYesNo, 1,
                      orv::platform::BoxIcon::kQuestion, true};
    if (AskQuestion(question) == orv::platform::kBoxYes) {
      // Set before the callback runs, so a StatusDoCancel from inside it returns 1 without a
      // second question.
      g_window.cancelled = true;
      if (g_window.cancel) g_window.cancel();
    }
  } catch (...) {
  }
  return g_window.cancelled ? 1 : 0;
}

extern "C" ORV_API int32_t StatusAsk(const char *question, uint8_t default_no) noexcept {
  if (!IsOwner()) return 0;
  try {
    ShowLine(question ? question : "");
    // Asks with the fitted line, so the question and the status line read the same.
    Question ask{g_window.line, g_window.title, orv::platform::BoxButtons::kYesNo, default_no ? 1 : 0,
                 orv::platform::BoxIcon::kQuestion, false};
    const bool yes = AskQuestion(ask) == orv::platform::kBoxYes;
    ShowLine(g_window.line + std::string(yes ? kAnsweredYes : kAnsweredNo));
    return yes ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

extern "C" ORV_API void StatusMessageTitle(const char *text, const char *caption, uint8_t error) noexcept {
  if (!IsOwner()) return;
  try {
    // Unlike StatusAsk, this leaves the status line alone and passes the text on whole.
    Question message{text ? text : "", FitText(caption ? caption : "", kCaptionChars),
                     orv::platform::BoxButtons::kOk, 0,
                     error ? orv::platform::BoxIcon::kError : orv::platform::BoxIcon::kInformation, false};
    AskQuestion(message);
    HandleUser();
  } catch (...) {
  }
}

extern "C" ORV_API void StatusMessage(const char *text, uint8_t error) noexcept {
  if (!IsOwner()) return;
  StatusMessageTitle(text, g_window.title.c_str(), error);
}

extern "C" ORV_API void *StatusGetHWND(void) noexcept {
  if (!IsOwner()) return nullptr;
  // The terminal has no window handle, so it falls through to the host, as does a hidden or
  // minimized SDL window.
  if (g_window.ui && g_window.ui->Visible() && g_window.ui->Handle()) return g_window.ui->Handle();
  return g_window.host;
}

extern "C" ORV_API void StatusClose(uint32_t wait) noexcept {
  if (!IsOwner() || !g_window.ui) return;
  try {
    // Sent before the wait, so the host need not wait for the user to press Done.
    SendReportToHost();
    if (!g_window.close_without_waiting && wait && g_window.ui->Visible()) {
      g_window.ui->ShowDone();
      g_window.cancelled = true;  // Done closes without asking
      g_window.ui->WaitForDone();
    }
  } catch (...) {
  }
  // Outside the try block, so the window goes even when reporting or waiting throws.
  DestroyWindow();
}

extern "C" ORV_API intptr_t CopyData(void *window, void *sender, uint32_t number, uint32_t byte_count,
                                     const void *data) noexcept {
  const int host = HostDescriptor(window);
  // Null data is accepted with a count of 0, which sends an empty record.
  if (host < 0 || (byte_count && !data)) return 0;
  const auto bytes = std::span<const uint8_t>(static_cast<const uint8_t *>(data), byte_count);
  const uint32_t from = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sender));
  return orv::platform::SendHostRecord(host, orv::platform::kHostCopyDataMessage, from, number, bytes) ? 1 : 0;
}
