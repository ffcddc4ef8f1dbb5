// Decoding one plane packet into a plane, with the previous frame's plane as the
// reference of the copying block types.
#pragma once

#include <cstdint>
#include <span>

#include "zelm/decoder/bundles.h"

namespace zelm::decoder {

struct PlaneTarget {
  uint8_t *current;         // the plane being built
  const uint8_t *previous;  // the last frame's plane (may be the same memory)
  int32_t pitch;
  uint32_t width, height;   // padded size, multiples of 8
};

struct PlaneResult {
  uint64_t word_bytes;  // bytes of the whole words the plane's bits touched
  bool complete;        // false when the packet was malformed or ended early
};

// Transform blocks use the processor's SIMD path unless switched off (for comparing
// the paths in tests and benchmarks); both give the same pixels.
void UseSimd(bool on);

// Blocks after a malformed row keep what the plane held before.
PlaneResult DecodePlane(std::span<const uint8_t> packet, const PlaneTarget &target, PlaneBundles &bundles,
                        bool sign_magnitude_colours);

}  // namespace zelm::decoder
