/*
 * Reports frames and polls for a cancel, through the status line when standard error is a terminal
 * and the line opens, otherwise through an InterruptWatch.
 */
#include "common/progress.h"

#include <unistd.h>

#include <cstdio>

#include "orvutil.h"

namespace frontend {

Progress::Progress(const char *program, const std::string &output, const char *verb)
    : shown_(isatty(STDERR_FILENO) == 1), verb_(verb) {
  if (shown_) shown_ = StatusOpen(program, output.c_str(), nullptr) == 1;
  // watch_ is filled exactly when shown_ is false; Frame and Cancelled dereference it on that
  // condition.
  if (!shown_) watch_.emplace();
}

Progress::~Progress() {
  if (shown_) StatusClose(0);
}

bool Progress::Frame(uint32_t index, uint32_t count) {
  if (!shown_) return watch_->Take() == 0;
  char text[64];
  std::snprintf(text, sizeof text, "%s frame %u of %u", verb_, index + 1, count);
  StatusSet(text);
  return StatusCheck() == 0;
}

bool Progress::Cancelled() { return shown_ ? StatusCheck() != 0 : watch_->Take() != 0; }

}  // namespace frontend
