// Worker threads: no pool; each stage starts its threads and joins them before it
// returns, so the caller owns every result afterwards.
#include "zelm/encoder/workers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <time.h>

#include "zelmmake.h"

namespace zelm::encoder {
namespace {

// The library-wide setting: 1 until the processor count is known.
std::atomic<uint32_t> max_threads{1};
std::once_flag processors_queried;

std::atomic<bool> stage_timing{false};
std::mutex stage_mutex;
StageTimes stage_times;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One stage's item times, merged from its threads.
struct StageClock {
  std::mutex mutex;
  double total = 0, longest = 0;
};

// Timing each item costs a system call, so only stages of few (large) items are timed
// item by item, for their longest; others by thread.
constexpr uint32_t kMostItemsTimedSingly = 64;

void WorkLoop(std::atomic<uint32_t> &next, uint32_t count, WorkItemFn item, void *context, StageClock *clock) {
  const bool each = clock && count <= kMostItemsTimedSingly;
  const double begin = clock ? ThreadSeconds() : 0;
  double longest = 0;
  for (;;) {
    const uint32_t k = next.fetch_add(1, std::memory_order_relaxed);
    if (k >= count) break;
    if (!each) {
      item(context, k);
      continue;
    }
    const double start = ThreadSeconds();
    item(context, k);
    longest = std::max(longest, ThreadSeconds() - start);
  }
  if (clock) {
    const double total = ThreadSeconds() - begin;
    const std::lock_guard lock(clock->mutex);
    clock->total += total, clock->longest = std::max(clock->longest, longest);
  }
}

}  // namespace

void QueryProcessorsOnce() {
  std::call_once(processors_queried, [] {
    const uint32_t processors = std::thread::hardware_concurrency();
    if (processors != 0) max_threads.store(std::min(processors, kMaxWorkerThreads));
  });
}

void EnableStageTiming(bool on) { stage_timing.store(on); }

StageTimes StageTimesSoFar() {
  const std::lock_guard lock(stage_mutex);
  return stage_times;
}

uint32_t MaxWorkerThreads() { return max_threads.load(); }

uint32_t SetMaxWorkerThreads(uint32_t maximum) {
  QueryProcessorsOnce();
  if (maximum >= 1 && maximum <= kMaxWorkerThreads) return max_threads.exchange(maximum);
  return max_threads.load();
}

void RunParallelItems(uint32_t count, WorkItemFn item, void *context, uint32_t threads) {
  if (threads == 0) threads = MaxWorkerThreads();
  threads = std::clamp(threads, 1u, kMaxWorkerThreads);
  std::atomic<uint32_t> next{0};
  StageClock clock;
  StageClock *const timed = stage_timing.load(std::memory_order_relaxed) ? &clock : nullptr;
  std::array<std::thread, kMaxWorkerThreads> helpers;
  uint32_t started = 0;
  for (uint32_t t = 1; t < threads && t < count; ++t) {
    try {
      helpers[started] = std::thread(WorkLoop, std::ref(next), count, item, context, timed);
      ++started;
    } catch (const std::system_error &) {
      break;  // the threads already running and the caller share the rest
    }
  }
  WorkLoop(next, count, item, context, timed);
  for (uint32_t t = 0; t < started; ++t) helpers[t].join();
  if (timed) {
    const std::lock_guard lock(stage_mutex);
    stage_times.parallel += clock.total;
    stage_times.two_threads += std::max(clock.total / 2, clock.longest);
  }
}

}  // namespace zelm::encoder

extern "C" ORV_API uint32_t ZelmMakeSetMaxCPUs(uint32_t maximum) noexcept {
  return zelm::encoder::SetMaxWorkerThreads(maximum);
}
