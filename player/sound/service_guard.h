// Lets only the outermost service pass run: a counter changed with atomic increments
// and decrements, so the timer thread and the decoder's own calls never run a pass at
// the same time.
#pragma once

#include <atomic>
#include <thread>

namespace orv::player::sound {

class ServiceGuard {
 public:
  // True when this caller is the only one inside; false leaves nothing held.
  bool TryEnter() {
    if (depth_.fetch_add(1, std::memory_order_acq_rel) == 0) return true;
    depth_.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  // Waits until the caller is the only one inside.
  void Enter() {
    while (!TryEnter()) std::this_thread::yield();
  }
  void Leave() { depth_.fetch_sub(1, std::memory_order_acq_rel); }

 private:
  std::atomic<int> depth_{0};
};

// Holds the guard for a scope (waiting for it).
class GuardHold {
 public:
  explicit GuardHold(ServiceGuard &g) : g_(g) { g_.Enter(); }
  ~GuardHold() { g_.Leave(); }
  GuardHold(const GuardHold &) = delete;
  GuardHold &operator=(const GuardHold &) = delete;

 private:
  ServiceGuard &g_;
};

}  // namespace orv::player::sound
