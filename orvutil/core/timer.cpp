// The millisecond timer: milliseconds since the first call, from the monotonic clock
// (this platform always has a high-resolution counter, so the multimedia-time
// fallback is never needed).
#include <atomic>

#include "platform/clock.h"
#include "orvdefs.h"

namespace {

std::atomic<bool> g_started{false};
std::atomic<uint64_t> g_start_nanos{0};

}  // namespace

extern "C" ORV_API uint32_t ORVTimerRead(void) noexcept {
  uint64_t now = orv::platform::MonotonicNanos();
  if (!g_started.load(std::memory_order_acquire)) {
    g_start_nanos.store(now);
    g_started.store(true, std::memory_order_release);
  }
  uint64_t elapsed = now - g_start_nanos.load();
  return static_cast<uint32_t>(elapsed / 1000000ULL);
}
