// Choosing the row converter: the processor's best unless a slower one is asked for.
#include "platform/cpu_features.h"
#include "zelm/decoder/yuv_rows.h"

#include <algorithm>
#include <atomic>

namespace zelm::yuv {
namespace {

// The fastest converter the blitters may use.
std::atomic<RowPath> g_limit{RowPath::kAvx2};

}  // namespace

RowPath BestRowPath() {
#if ZELM_YUV_HAVE_X86
  const uint32_t features = orv::platform::CpuFeatures();
  if (features & orv::platform::kCpuAvx2) return RowPath::kAvx2;
  if (features & orv::platform::kCpuSse2) return RowPath::kSse2;
  return RowPath::kPortable;
#else
  return RowPath::kPortable;
#endif
}

// The smaller enumerator is the slower path, so a limit above what the processor has is harmless:
// kAvx2 on a processor with only SSE2 gives kSse2.
RowPath ActiveRowPath() { return std::min(g_limit.load(std::memory_order_relaxed), BestRowPath()); }

void LimitRowPath(RowPath fastest) { g_limit.store(fastest, std::memory_order_relaxed); }

RowConverter RowConverterFor(RowPath path) {
  const RowPath best = BestRowPath();
  switch (path) {
    case RowPath::kPortable: return ConvertRowPortable;
#if ZELM_YUV_HAVE_X86
    case RowPath::kSse2: return best != RowPath::kPortable ? ConvertRowSse2 : nullptr;
    case RowPath::kAvx2: return best == RowPath::kAvx2 ? ConvertRowAvx2 : nullptr;
#else
    default: break;
#endif
  }
  return nullptr;
}

// Never null, which Blit relies on when it calls the result unchecked: ActiveRowPath is at most
// BestRowPath, and RowConverterFor has a converter for each path up to that one.
RowConverter ActiveRowConverter() { return RowConverterFor(ActiveRowPath()); }

// The limit holds for the whole process until it is changed again. Flag 1 still returns 0 where
// BestRowPath is kPortable.
uint32_t UseYuvSimd(uint32_t flag) {
  if (flag == 0) LimitRowPath(RowPath::kPortable);
  if (flag == 1) LimitRowPath(RowPath::kAvx2);
  return ActiveRowPath() != RowPath::kPortable ? 1 : 0;
}

}  // namespace zelm::yuv
