/*
 * Serves the time from the system's monotonic clock, or from a stored count while a ManualClock
 * has set the flag. Flag and count are shared by the whole process, so reads and sleeps on every
 * thread follow them.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace orv::platform {
namespace {

std::atomic<bool> g_manual_installed{false};
std::atomic<uint64_t> g_manual_nanos{0};

uint64_t RealNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t MonotonicNanos() {
  if (g_manual_installed.load(std::memory_order_acquire)) return g_manual_nanos.load();
  return RealNanos();
}

ManualClock::ManualClock() {
  g_manual_nanos.store(RealNanos());
  // Set after the count, so a thread that sees the flag also sees a real starting time, not 0.
  g_manual_installed.store(true, std::memory_order_release);
}

ManualClock::~ManualClock() { g_manual_installed.store(false, std::memory_order_release); }

void ManualClock::AdvanceNanos(uint64_t ns) { g_manual_nanos.fetch_add(ns); }

uint64_t ManualClock::Nanos() const { return g_manual_nanos.load(); }

void SleepMillis(uint32_t ms) {
  if (g_manual_installed.load(std::memory_order_acquire)) {
    g_manual_nanos.fetch_add(static_cast<uint64_t>(ms) * 1000000ULL);
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left into ts, so the next round sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace orv::platform
