// Worker threads of the encoder: a parallel stage runs N independent items on up to the
// library's maximum of threads, the calling thread included. Items are handed out by an
// atomic counter one at a time, so the load balances itself and every item runs once;
// an item must write only its own results, which makes a stage's outcome independent
// of the thread count.
#pragma once

#include <cstdint>
#include <type_traits>

namespace zelm::encoder {

inline constexpr uint32_t kMaxWorkerThreads = 32;

// Reads the processor count once per process; a non-zero count replaces the maximum
// (capped at kMaxWorkerThreads).
void QueryProcessorsOnce();

// The current maximum of threads per stage (1..32).
uint32_t MaxWorkerThreads();

// Sets the maximum when `maximum` is 1..32; returns the previous maximum.
uint32_t SetMaxWorkerThreads(uint32_t maximum);

// Runs item(context, k) for every k < count on up to `threads` threads (0 = the
// library's maximum), the calling thread among them; returns when all items are done.
// A thread that cannot be started leaves its share to the others.
using WorkItemFn = void (*)(void *context, uint32_t item);
void RunParallelItems(uint32_t count, WorkItemFn item, void *context, uint32_t threads);

// Processor time of the parallel stages, for benchmarks that show how the stages would
// scale on idle processors: on a loaded machine wall times hide it. Off unless enabled;
// when on, each thread's share of a stage is timed on its own clock (and each item of a
// stage of few items, for the longest).
struct StageTimes {
  double parallel = 0;     // seconds inside parallel stages, all threads together
  double two_threads = 0;  // the least those stages can take on two threads: per stage
                           // the larger of half its time and its longest item
                           // (stages of many small items: half their time)
};
void EnableStageTiming(bool on);
StageTimes StageTimesSoFar();

// The same for any callable taking the item number.
template <typename F>
void RunParallel(uint32_t count, F &&item, uint32_t threads = 0) {
  using Callable = std::remove_reference_t<F>;
  RunParallelItems(
      count, [](void *context, uint32_t k) { (*static_cast<Callable *>(context))(k); },
      const_cast<void *>(static_cast<const void *>(&item)), threads);
}

}  // namespace zelm::encoder
