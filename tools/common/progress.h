// Progress and cancel: on a terminal a status line shows each frame and Ctrl-C asks
// whether to stop; elsewhere an interrupt stops at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvutil/status/interrupt.h"

namespace frontend {

class Progress {
 public:
  // `verb` starts each frame's line: "Converting frame 3 of 40".
  Progress(const char *program, const std::string &output, const char *verb);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // False when the user asked to stop.
  bool Frame(uint32_t index, uint32_t count);
  bool Cancelled();

 private:
  bool shown_;
  const char *verb_;
  std::optional<orv::status::InterruptWatch> watch_;
};

}  // namespace frontend
