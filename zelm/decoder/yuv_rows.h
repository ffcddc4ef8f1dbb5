// Row converters: one row of Y (with its chrominance row and optional alpha row) to
// 32-bit pixels, blue in bits 0-7, green 8-15, red 16-23, alpha or 0 in 24-31. The
// portable converter works from the tables; the SIMD ones compute the same fixed-point
// terms in vector registers and give the same bytes.
#pragma once

#include <cstdint>

namespace zelm::yuv {

// Rows of the source planes; cr is the first chrominance plane, cb the second. The
// chrominance sample for luma column x is at x / 2.
struct RowSource {
  const uint8_t *y = nullptr;
  const uint8_t *cr = nullptr;
  const uint8_t *cb = nullptr;
  const uint8_t *alpha = nullptr;  // null: the fourth byte is 0
};

struct RowOptions {
  bool swap_red_blue = false;  // older revisions store the planes the other way round
  bool grey = false;           // luma only; the chrominance rows are not read
  bool double_width = false;   // each pixel written twice side by side
};

// Converts columns x0 .. x0 + count - 1 of the row to count (or 2 × count) pixels.
using RowConverter = void (*)(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &options,
                              uint32_t *dst);

void ConvertRowPortable(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &options,
                        uint32_t *dst);
#if defined(__x86_64__) || defined(__i386__)
#define ZELM_YUV_HAVE_X86 1
void ConvertRowSse2(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &options, uint32_t *dst);
void ConvertRowAvx2(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &options, uint32_t *dst);
#endif

// Which converter the blitters use: the fastest the processor has, unless a limit
// is set (to compare the converters, or to force the portable one).
enum class RowPath { kPortable, kSse2, kAvx2 };  // slowest to fastest
RowPath BestRowPath();     // what the processor allows
RowPath ActiveRowPath();   // what the blitters use now
RowConverter ActiveRowConverter();
RowConverter RowConverterFor(RowPath path);  // null when the processor lacks it
void LimitRowPath(RowPath fastest);

// 0 forbids the SIMD converters, 1 allows them, anything else only asks; the result is
// 1 when a SIMD converter is in use.
uint32_t UseYuvSimd(uint32_t flag);

}  // namespace zelm::yuv
