// Message boxes. A program with a window installs a backend that shows real boxes;
// without one the text goes to standard error. Tests install a hook that captures
// every box instead of showing it.
#pragma once

namespace orv::platform {

enum class BoxIcon { kNone, kError, kWarning, kInformation };

struct MessageBoxRequest {
  const char *text;
  const char *caption;
  BoxIcon icon;
};

// A backend or hook shows (or records) the box and returns the button pressed (1 = OK).
using MessageBoxFunction = int (*)(const MessageBoxRequest &request);

// The hook, when set, takes every box before any backend.
void SetMessageBoxHook(MessageBoxFunction hook);
void SetMessageBoxBackend(MessageBoxFunction backend);

int ShowMessageBox(const char *text, const char *caption, BoxIcon icon);

}  // namespace orv::platform
