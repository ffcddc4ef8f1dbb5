// Progress and cancel: on a terminal a status line shows each frame and Ctrl-C asks
// whether to stop; elsewhere an interrupt stops at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvutil/status/interrupt.h"

namespace orvconv {

class Progress {
 public:
  explicit Progress(const std::string &output);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // False when the user asked to stop.
  bool Frame(uint32_t index, uint32_t count);
  bool Cancelled();

 private:
  bool shown_;
  std::optional<orv::status::InterruptWatch> watch_;
};

}  // namespace orvconv
