/*
 * Reports the detected x86 features ANDed with a process-wide mask that can change at run time.
 * Both are function statics built on first use, so callers running during static initialisation
 * get valid values too.
 */
#include "platform/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orv::platform {
namespace {

uint32_t ReadPresent() {
  uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) features |= kCpuSse2;
  if (__builtin_cpu_supports("ssse3")) features |= kCpuSsse3;
  if (__builtin_cpu_supports("sse4.1")) features |= kCpuSse41;
  if (__builtin_cpu_supports("avx2")) features |= kCpuAvx2;
#endif
  return features;
}

uint32_t InitialMask() {
  const char *choice = std::getenv("ORV_CPU");
  // Only the exact word "portable" clears the mask; an unset variable or another value leaves all
  // bits on.
  return choice && std::strcmp(choice, "portable") == 0 ? 0u : ~0u;
}

std::atomic<uint32_t> &Mask() {
  static std::atomic<uint32_t> mask{InitialMask()};
  return mask;
}

}  // namespace

uint32_t CpuFeaturesPresent() {
  static const uint32_t present = ReadPresent();
  return present;
}

uint32_t CpuFeatures() { return CpuFeaturesPresent() & Mask().load(std::memory_order_relaxed); }

void SetCpuMask(uint32_t mask) { Mask().store(mask, std::memory_order_relaxed); }

}  // namespace orv::platform
