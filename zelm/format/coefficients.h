// Transform coefficients (intra, inter and scaled intra blocks) and residue values
// (residue blocks), read from and written to a plane packet.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/format/bit_reader.h"
#include "zelm/format/bit_writer.h"
#include "zelm/format/idct.h"

namespace zelm {

// Coefficients 1..63 into natural positions (coef[0], the DC, is left alone), then the
// quantiser. Positions that get no value are set to 0.
uint32_t ReadCoefficients(BitReader &in, Coefficients &coef);

// The mask count, the residue values into natural positions, all 64 of them.
void ReadResidue(BitReader &in, std::array<int32_t, 64> &residue);

// Writing. Values that the plane order cannot carry are clamped to the nearest
// value it can; `coded` gets what a reader will see. Coefficients above 32767 in
// magnitude are clamped to it.
void WriteCoefficients(BitWriter &out, const Coefficients &coef, uint32_t quantiser, Coefficients &coded);
// The length in bits of what WriteCoefficients writes before the quantiser (the
// plane count included), with `coded` as it would be; for pricing a block.
uint32_t CoefficientBits(const Coefficients &coef, Coefficients &coded);
// Residue values are 8-bit signed. At most max_uses (1..128) uses are sent; the
// remaining values read as 0.
void WriteResidue(BitWriter &out, const std::array<int32_t, 64> &residue, uint32_t max_uses,
                  std::array<int32_t, 64> &coded);

}  // namespace zelm
