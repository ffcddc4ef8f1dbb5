// Portable SAD kernels and the choice between them and the SIMD ones.
#include "zelm/encoder/sad.h"

#include <cstdlib>

#include "platform/cpu_features.h"

namespace zelm::encoder {
namespace {

// The bytes promote to int, so a difference may be negative before abs; a row adds at most 8 * 255
// = 2040.
inline uint32_t RowSad(const uint8_t *a, const uint8_t *b) {
  uint32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += static_cast<uint32_t>(std::abs(a[i] - b[i]));
  return sum;
}

}  // namespace

uint32_t Sad8x8Portable(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b) {
  uint32_t sum = 0;
  for (int r = 0; r < 8; ++r, a += pitch_a, b += pitch_b) sum += RowSad(a, b);
  return sum;
}

// A sum equal to limit goes on, so a result up to limit is the full SAD and one above it may be
// partial. Testing after every row fixes which partial sum comes back.
uint32_t Sad8x8BoundedPortable(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b,
                               uint32_t limit) {
  uint32_t sum = 0;
  for (int r = 0; r < 8; ++r, a += pitch_a, b += pitch_b) {
    sum += RowSad(a, b);
    if (sum > limit) break;
  }
  return sum;
}

// A half row steps 8 bytes while area steps two rows. A pixel of 10 over 8, 10, 12, 14 adds 2 + 0
// + 2 + 4 = 8.
uint32_t ScaledSadPortable(const uint8_t *half, const uint8_t *area, int32_t pitch) {
  uint32_t sum = 0;
  for (int r = 0; r < 8; ++r, half += 8, area += 2 * pitch)
    for (int c = 0; c < 8; ++c) {
      const int h = half[c];
      sum += static_cast<uint32_t>(std::abs(h - area[2 * c]) + std::abs(h - area[2 * c + 1]) +
                                   std::abs(h - area[pitch + 2 * c]) + std::abs(h - area[pitch + 2 * c + 1]));
    }
  return sum;
}

SadKernels SadKernelsFor(uint32_t cpu_features) {
  SadKernels k{Sad8x8Portable, Sad8x8BoundedPortable, ScaledSadPortable, nullptr};
#if defined(__x86_64__) || defined(__i386__)
  // This assigns the whole table, row_of_8 included, so the SSE4.1 entry has to be set after it.
  if (cpu_features & orv::platform::kCpuSse2) k = {Sad8x8Sse2, Sad8x8BoundedSse2, ScaledSadSse2, nullptr};
  if (cpu_features & orv::platform::kCpuSse41) k.row_of_8 = Sad8x8RowOf8Sse41;
#else
  (void)cpu_features;
#endif
  return k;
}

SadKernels BestSadKernels() { return SadKernelsFor(orv::platform::CpuFeatures()); }

}  // namespace zelm::encoder
