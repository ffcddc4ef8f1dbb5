// zelmmake's memory: 32-byte aligned blocks from the caller's allocation hooks, or
// from the run-time heap when none are installed or the hook declines.
//
// Each block has 33..64 bytes in front of it:
//   block[-1]   advance from the start of the underlying allocation
//   block[-2]   origin: kOriginHook or kOriginHeap
//   block[-16]  (hook blocks) the free function current at allocation time, a full
//               pointer wide, so a block always goes back to the allocator that made it
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "zelmmake.h"

namespace {

constexpr uintptr_t kAlignment = 32;
constexpr uintptr_t kFrontRoom = 64;
constexpr uint8_t kOriginHeap = 0;
constexpr uint8_t kOriginHook = 3;
constexpr ptrdiff_t kFreeFunctionOffset = -16;

std::atomic<ORVAllocFunc> g_allocate{nullptr};
std::atomic<ORVFreeFunc> g_release{nullptr};

}  // namespace

extern "C" ORV_API void ORVSetMemory(ORVAllocFunc allocate, ORVFreeFunc release) noexcept {
  g_allocate.store(allocate);
  g_release.store(release);
}

extern "C" ORV_API void *orvmalloc(int32_t size) noexcept {
  if (size == 0 || size == -1) return nullptr;
  uint32_t bytes = static_cast<uint32_t>(size) + static_cast<uint32_t>(kFrontRoom);
  if (bytes < kFrontRoom) return nullptr;  // the request wrapped around 4 GB

  uint8_t origin = kOriginHeap;
  ORVFreeFunc release = g_release.load();
  uint8_t *start = nullptr;
  if (ORVAllocFunc allocate = g_allocate.load()) {
    void *hooked = allocate(bytes);
    if (hooked == ORV_ALLOC_FAILED) return nullptr;
    if (hooked) {
      start = static_cast<uint8_t *>(hooked);
      origin = kOriginHook;
    }
  }
  if (!start) {
    start = static_cast<uint8_t *>(std::malloc(bytes));
    if (!start) return nullptr;
  }

  uintptr_t advance = kFrontRoom - (reinterpret_cast<uintptr_t>(start) % kAlignment);
  uint8_t *block = start + advance;
  block[-1] = static_cast<uint8_t>(advance);
  block[-2] = origin;
  if (origin == kOriginHook) std::memcpy(block + kFreeFunctionOffset, &release, sizeof release);
  return block;
}

extern "C" ORV_API void orvfree(void *block) noexcept {
  if (!block) return;
  auto *p = static_cast<uint8_t *>(block);
  uint8_t *start = p - p[-1];
  if (p[-2] == kOriginHook) {
    ORVFreeFunc release = nullptr;
    std::memcpy(&release, p + kFreeFunctionOffset, sizeof release);
    if (release) release(start);
    return;
  }
  std::free(start);
}
