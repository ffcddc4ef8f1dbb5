/*
 * Keeps two process-wide numbers, a frame-rate word and a read speed, in atomics that exported
 * setters write and small getters read. The SIMD choice is not stored here: it is worked out from
 * the platform's CPU feature mask at each call.
 */
#include "platform/cpu_features.h"
#include "vex/decoder/settings.h"

#include <atomic>

#include "vex/decoder/constants.h"
#include "vexor.h"

namespace vexor {
namespace {

std::atomic<int32_t> g_frame_rate{0};
std::atomic<uint32_t> g_read_speed{0};

}  // namespace

int32_t ReplacementFrameRate() { return g_frame_rate.load(std::memory_order_relaxed); }
uint32_t SimulatedReadSpeed() { return g_read_speed.load(std::memory_order_relaxed); }
bool SimdEnabled() { return (orv::platform::CpuFeatures() & orv::platform::kCpuSse2) != 0; }

}  // namespace vexor

extern "C" ORV_API void VexSetFrameRate(int32_t frames_per_second) noexcept {
  // A positive rate becomes a negated frame time in whole ticks, rounded down; zero and negative
  // values are stored unchanged.
  int32_t word = frames_per_second > 0
                     ? -static_cast<int32_t>(vexor::kTicksPerSecond / static_cast<uint32_t>(frames_per_second))
                     : frames_per_second;
  vexor::g_frame_rate.store(word, std::memory_order_relaxed);
}

extern "C" ORV_API void VexSetReadSpeed(uint32_t bytes_per_second) noexcept {
  vexor::g_read_speed.store(bytes_per_second, std::memory_order_relaxed);
}

extern "C" ORV_API uint32_t VexUseMMX(uint32_t flag) noexcept {
  // The switch is the process's: every subsystem's portable routines, or their best.
  if (flag == 0) orv::platform::SetCpuMask(0);
  // Flags other than 0 and 1 change nothing and just ask for the present state.
  if (flag == 1) orv::platform::SetCpuMask(~0u);
  return vexor::SimdEnabled() ? 1 : 0;
}
