// Interrupt (Ctrl-C) as the status window's close request. While a watch is alive,
// SIGINT is counted instead of ending the program, and each one also wakes anyone
// polling the watch's descriptor. Watches nest; the previous handler comes back when
// the last one ends.
#pragma once

#include <cstdint>

namespace orv::status {

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch &) = delete;
  InterruptWatch &operator=(const InterruptWatch &) = delete;

  // A descriptor that becomes readable when an interrupt arrives.
  int wake_descriptor() const;
  // Interrupts that arrived and were not taken yet; taking them empties the count
  // and drains the wake descriptor.
  uint32_t Take();
};

}  // namespace orv::status
