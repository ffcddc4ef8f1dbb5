// orvutil's memory: 32-byte aligned blocks from the run-time heap.
//
// The underlying allocation is 32 bytes larger than asked; the block starts k bytes
// (1..32) into it, and the byte just before the block holds k so orvfree can find
// the start again.
#include <cstdlib>

#include "orvutil.h"
#include "platform/message_box.h"

namespace {

constexpr uintptr_t kAlignment = 32;

}  // namespace

extern "C" ORV_API void *orvmalloc(int32_t size) noexcept {
  if (size == 0 || size == -1) return nullptr;
  size_t bytes = static_cast<size_t>(static_cast<uint32_t>(size)) + kAlignment;
  auto *start = static_cast<uint8_t *>(std::malloc(bytes));
  if (!start) {
    orv::platform::ShowMessageBox("Error: ran out of memory!", "Memory Error", orv::platform::BoxIcon::kError);
    return nullptr;
  }
  uintptr_t advance = kAlignment - (reinterpret_cast<uintptr_t>(start) % kAlignment);
  uint8_t *block = start + advance;
  block[-1] = static_cast<uint8_t>(advance);
  return block;
}

extern "C" ORV_API void orvfree(void *block) noexcept {
  if (!block) return;
  auto *p = static_cast<uint8_t *>(block);
  std::free(p - p[-1]);
}
