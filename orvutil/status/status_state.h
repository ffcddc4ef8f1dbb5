// What the status window shares with the questions and the dialog runner.
#pragma once

#include <string>

#include "orvutil/status/status_ui.h"

namespace orv::status {

// The socket descriptor a window handle stands for, or -1.
int HostDescriptor(void *window);

// Asks through the open status window, or through a fresh implementation when none
// is open; returns the box result.
int AskQuestion(const Question &question);

// The open status window's title.
std::string StatusCaption();

}  // namespace orv::status
