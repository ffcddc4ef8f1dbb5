// The monotonic clock, with a manual clock that tests install.
#pragma once

#include <cstdint>

namespace orv::platform {

// Nanoseconds of the monotonic clock, or of the manual clock while one is installed.
uint64_t MonotonicNanos();

// While alive, MonotonicNanos reads this clock instead. It starts where the real
// clock stood when it was installed and moves only when told to.
class ManualClock {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock &) = delete;
  ManualClock &operator=(const ManualClock &) = delete;

  void AdvanceMillis(uint64_t ms) { AdvanceNanos(ms * 1000000ULL); }
  void AdvanceNanos(uint64_t ns);
  uint64_t Nanos() const;
};

// Sleeps the calling thread (tests with a manual clock installed advance it instead).
void SleepMillis(uint32_t ms);

}  // namespace orv::platform
