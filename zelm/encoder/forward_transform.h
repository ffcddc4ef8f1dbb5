// The forward 8x8 transform and quantisation of intra blocks (pixel bytes) and inter
// blocks (signed residue bytes), the counterpart of the inverse transform and the
// dequantisation factors.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/format/idct.h"
#include "zelm/format/quant_tables.h"

namespace zelm::encoder {

using BlockSamples = std::array<int32_t, 64>;  // natural order: row x 8 + column

// Rows first on the samples times 256, then columns; 32-bit arithmetic that wraps like
// the registers the format was made for, arithmetic shifts.
void ForwardTransform(const BlockSamples &in, BlockSamples &out);

// coef[p] = (value x K[p] + 2^29 - 1) >> 30 in 64-bit arithmetic, kept as a 16-bit
// value. Returns whether any of the 63 AC coefficients is non-zero. The AVX2 version
// gives the same coefficients; BestQuantiser picks it when the processor has AVX2.
bool Quantise(const BlockSamples &transformed, const std::array<int64_t, 64> &k, Coefficients &coef);
bool QuantiseAvx2(const BlockSamples &transformed, const std::array<int64_t, 64> &k, Coefficients &coef);
using QuantiseFn = bool (*)(const BlockSamples &, const std::array<int64_t, 64> &, Coefficients &);
QuantiseFn BestQuantiser();

}  // namespace zelm::encoder
