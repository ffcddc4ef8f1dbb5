// Message boxes. A program with a window installs a backend that shows real boxes;
// without one the text goes to standard error. Tests install a hook that captures
// every box instead of showing it.
#pragma once

namespace orv::platform {

enum class BoxIcon { kNone, kError, kWarning, kInformation, kQuestion };

// The buttons of a box, and the results that name them (the usual dialog numbers).
enum class BoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxCancel = 2;
inline constexpr int kBoxYes = 6;
inline constexpr int kBoxNo = 7;

struct MessageBoxRequest {
  const char *text;
  const char *caption;
  BoxIcon icon;
  BoxButtons buttons = BoxButtons::kOk;
  int default_button = 0;  // index of the default among the buttons, from the left
};

// The results of a box's buttons, left to right.
int BoxButtonResult(BoxButtons buttons, int index);
int BoxButtonCount(BoxButtons buttons);

// A backend or hook shows (or records) the box and returns the button pressed (1 = OK).
using MessageBoxFunction = int (*)(const MessageBoxRequest &request);

// The hook, when set, takes every box before any backend.
void SetMessageBoxHook(MessageBoxFunction hook);
void SetMessageBoxBackend(MessageBoxFunction backend);

int ShowMessageBox(const char *text, const char *caption, BoxIcon icon);
// Any box: the hook when set, else the given shower, else the backend; with none of
// them the text goes to standard error and the default button is the answer.
int ShowBox(const MessageBoxRequest &request, MessageBoxFunction shower = nullptr);

}  // namespace orv::platform
