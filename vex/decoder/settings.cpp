#include "vex/decoder/settings.h"

#include <atomic>

#include "vex/decoder/format.h"
#include "vexor.h"

namespace vexor {
namespace {

std::atomic<int32_t> g_frame_rate{0};
std::atomic<uint32_t> g_read_speed{0};
std::atomic<bool> g_simd_forbidden{false};

bool CpuHasSimd() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace

int32_t ReplacementFrameRate() { return g_frame_rate.load(std::memory_order_relaxed); }
uint32_t SimulatedReadSpeed() { return g_read_speed.load(std::memory_order_relaxed); }
bool SimdEnabled() { return CpuHasSimd() && !g_simd_forbidden.load(std::memory_order_relaxed); }

}  // namespace vexor

extern "C" ORV_API void VexSetFrameRate(int32_t frames_per_second) noexcept {
  int32_t word = frames_per_second > 0
                     ? -static_cast<int32_t>(vexor::kTicksPerSecond / static_cast<uint32_t>(frames_per_second))
                     : frames_per_second;
  vexor::g_frame_rate.store(word, std::memory_order_relaxed);
}

extern "C" ORV_API void VexSetReadSpeed(uint32_t bytes_per_second) noexcept {
  vexor::g_read_speed.store(bytes_per_second, std::memory_order_relaxed);
}

extern "C" ORV_API uint32_t VexUseMMX(uint32_t flag) noexcept {
  if (flag == 0) vexor::g_simd_forbidden.store(true, std::memory_order_relaxed);
  if (flag == 1) vexor::g_simd_forbidden.store(false, std::memory_order_relaxed);
  return vexor::SimdEnabled() ? 1 : 0;
}
