// Worker threads: no pool; each stage starts its threads and joins them before it
// returns, so the caller owns every result afterwards.
#include "zelm/encoder/workers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "zelmmake.h"

namespace zelm::encoder {
namespace {

// The library-wide setting: 1 until the processor count is known.
std::atomic<uint32_t> max_threads{1};
std::once_flag processors_queried;

void WorkLoop(std::atomic<uint32_t> &next, uint32_t count, WorkItemFn item, void *context) {
  for (;;) {
    const uint32_t k = next.fetch_add(1, std::memory_order_relaxed);
    if (k >= count) return;
    item(context, k);
  }
}

}  // namespace

void QueryProcessorsOnce() {
  std::call_once(processors_queried, [] {
    const uint32_t processors = std::thread::hardware_concurrency();
    if (processors != 0) max_threads.store(std::min(processors, kMaxWorkerThreads));
  });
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
  std::array<std::thread, kMaxWorkerThreads> helpers;
  uint32_t started = 0;
  for (uint32_t t = 1; t < threads && t < count; ++t) {
    try {
      helpers[started] = std::thread(WorkLoop, std::ref(next), count, item, context);
      ++started;
    } catch (const std::system_error &) {
      break;  // the threads already running and the caller share the rest
    }
  }
  WorkLoop(next, count, item, context);
  for (uint32_t t = 0; t < started; ++t) helpers[t].join();
}

}  // namespace zelm::encoder

extern "C" ORV_API uint32_t ZelmMakeSetMaxCPUs(uint32_t maximum) noexcept {
  return zelm::encoder::SetMaxWorkerThreads(maximum);
}
