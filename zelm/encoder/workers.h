// Worker threads of the encoder: a parallel stage runs N independent items on up to the
// library's maximum of threads, the calling thread included. Items are handed out by an
// atomic counter one at a time, so the load balances itself and every item runs once;
// an item must write only its own results, which makes a stage's outcome independent
// of the thread count.
#pragma once

#include <cstdint>
#include <functional>

namespace zelm::encoder {

inline constexpr uint32_t kMaxWorkerThreads = 32;

// Reads the processor count once per process; a non-zero count replaces the maximum
// (capped at kMaxWorkerThreads).
void QueryProcessorsOnce();

// The current maximum of threads per stage (1..32).
uint32_t MaxWorkerThreads();

// Sets the maximum when `maximum` is 1..32; returns the previous maximum.
uint32_t SetMaxWorkerThreads(uint32_t maximum);

// Runs item(k) for every k < count on up to `threads` threads (0 = the library's
// maximum), the calling thread among them; returns when all items are done. A thread
// that cannot be started leaves its share to the others.
void RunParallel(uint32_t count, const std::function<void(uint32_t)> &item, uint32_t threads = 0);

}  // namespace zelm::encoder
