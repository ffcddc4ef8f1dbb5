// The processor's features, read once, and the one switch that makes the whole
// process use its portable routines. Every subsystem fills its kernel table with the
// portable routines first and then overrides entries with SIMD ones for the features
// this reports; both give identical output.
#pragma once

#include <cstdint>

namespace orv::platform {

enum CpuFeature : uint32_t {
  kCpuSse2 = 1u << 0,
  kCpuSsse3 = 1u << 1,
  kCpuSse41 = 1u << 2,
  kCpuAvx2 = 1u << 3,
};

// The features the processor has, less those switched off. The environment variable
// ORV_CPU=portable switches all of them off for the process (as does SetCpuMask(0)).
uint32_t CpuFeatures();

// Limits the features CpuFeatures reports to mask (all ones: everything the
// processor has). Objects made afterwards choose their routines by the new value.
void SetCpuMask(uint32_t mask);

// Everything the processor has, whatever the mask says; for tests that compare.
uint32_t CpuFeaturesPresent();

}  // namespace orv::platform
