// Sums of absolute differences of 8x8 blocks, eight bytes at a time: the error
// measure of every candidate and the criterion of the motion search.
#pragma once

#include <cstdint>

namespace zelm::encoder {

// Rows `pitch` bytes apart; a block held as 64 bytes has pitch 8.
using Sad8x8Fn = uint32_t (*)(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b);
// The same, summed row by row and given up as soon as the sum exceeds limit: the
// result is then some value above limit.
using Sad8x8BoundedFn = uint32_t (*)(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b,
                                     uint32_t limit);

// The error of a half-resolution 8x8 block (pitch 8) against the 16x16 area it stands
// for: each of its pixels against the four it covers.
using ScaledSadFn = uint32_t (*)(const uint8_t *half, const uint8_t *area, int32_t pitch);

// The SADs of a block against the reference at offsets 0..7 to the right of `reference`
// (which must have 16 readable bytes in each of its 8 rows).
using Sad8x8RowOf8Fn = void (*)(const uint8_t *block, int32_t pitch, const uint8_t *reference,
                                int32_t reference_pitch, uint16_t sads[8]);

struct SadKernels {
  Sad8x8Fn sad;
  Sad8x8BoundedFn bounded;
  ScaledSadFn scaled;
  Sad8x8RowOf8Fn row_of_8;  // null where SADs one by one (bounded) are faster
};

// The portable kernels for features 0, SIMD ones for the processor features given;
// all give identical results.
SadKernels SadKernelsFor(uint32_t cpu_features);
// For the features the process uses now.
SadKernels BestSadKernels();

uint32_t Sad8x8Portable(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b);
uint32_t Sad8x8BoundedPortable(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b,
                               uint32_t limit);
uint32_t ScaledSadPortable(const uint8_t *half, const uint8_t *area, int32_t pitch);
#if defined(__x86_64__) || defined(__i386__)
uint32_t Sad8x8Sse2(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b);
uint32_t Sad8x8BoundedSse2(const uint8_t *a, int32_t pitch_a, const uint8_t *b, int32_t pitch_b, uint32_t limit);
uint32_t ScaledSadSse2(const uint8_t *half, const uint8_t *area, int32_t pitch);
void Sad8x8RowOf8Sse41(const uint8_t *block, int32_t pitch, const uint8_t *reference, int32_t reference_pitch,
                       uint16_t sads[8]);
#endif

}  // namespace zelm::encoder
