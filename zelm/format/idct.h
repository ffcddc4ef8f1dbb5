// Dequantisation and the 8x8 inverse transform of intra and inter blocks, in 32-bit
// integer arithmetic that wraps like the machine's registers.
#pragma once

#include <array>
#include <cstdint>

namespace zelm {

using Coefficients = std::array<int32_t, 64>;  // natural order: row x 8 + column
using BlockValues = std::array<int32_t, 64>;

// out = (T(rows) of T(columns) of (coef x factor >> 11) + 127) >> 8, before the store
// keeps the low 8 bits. The AVX2 version gives the same values; BestInverseTransform
// picks it when the processor has AVX2.
void InverseTransform(const Coefficients &coef, const std::array<int32_t, 64> &factors, BlockValues &out);
void InverseTransformAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, BlockValues &out);
using InverseTransformFn = void (*)(const Coefficients &, const std::array<int32_t, 64> &, BlockValues &);
InverseTransformFn BestInverseTransform();

// Storing a transformed block: put replaces the pixels, add adds to the prediction;
// both keep each pixel's low 8 bits.
void PutBlock(const BlockValues &v, uint8_t *dst, int32_t pitch);
void AddBlock(const BlockValues &v, uint8_t *dst, int32_t pitch);

// The transform and the store in one, for the decoder's blocks: the SIMD versions keep
// the values in registers between the two.
using TransformStoreFn = void (*)(const Coefficients &, const std::array<int32_t, 64> &, uint8_t *dst, int32_t pitch);
void TransformPut(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch);
void TransformAdd(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch);
void TransformPutAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch);
void TransformAddAvx2(const Coefficients &coef, const std::array<int32_t, 64> &factors, uint8_t *dst, int32_t pitch);
struct TransformStores {
  TransformStoreFn put, add;
};
// The portable pair, or the AVX2 pair when the processor has AVX2.
TransformStores BestTransformStores();

}  // namespace zelm
