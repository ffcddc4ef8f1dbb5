// Reading transform coefficients and residue values through the coefficient list.
#include "zelm/format/coefficients.h"

#include "zelm/format/bitstream.h"
#include "zelm/format/coefficient_list.h"
#include "zelm/format/scan_tables.h"

namespace zelm {
namespace {

// Transform coefficients at bit plane b: a value is 2^b plus b more bits, then a sign.
struct TransformReader {
  BitReader &in;
  Coefficients &coef;
  uint32_t plane = 0;

  bool Significant(const ListEntry &) { return in.Bit() != 0; }
  bool Defer(uint8_t) { return in.Bit() != 0; }
  bool Value(uint8_t index) {
    int32_t v = 1;
    if (plane) v = static_cast<int32_t>(in.Bits(plane) + (1u << plane));
    if (in.Bit()) v = -v;
    coef[kScanOrder[index]] = v;
    return true;
  }
};

// Residue values at one mask: a new value is +-mask; every new value and every
// refinement of an earlier one is a use, and decoding ends after the allowed uses.
struct ResidueReader {
  BitReader &in;
  std::array<int32_t, 64> &residue;
  uint32_t uses_left;  // uses still allowed, the current one included
  uint32_t mask = 0;
  std::array<uint8_t, 64> nonzero{};
  uint32_t nonzero_count = 0;

  bool Significant(const ListEntry &) { return in.Bit() != 0; }
  bool Defer(uint8_t) { return in.Bit() != 0; }
  bool Value(uint8_t index) {
    residue[kScanOrder[index]] = in.Bit() ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
    nonzero[nonzero_count++] = index;
    return --uses_left != 0;
  }
  // The refinements at the start of a mask's walk, in the order the values appeared.
  bool Refine() {
    for (uint32_t i = 0; i < nonzero_count; ++i) {
      if (!in.Bit()) continue;
      int32_t &v = residue[kScanOrder[nonzero[i]]];
      v += v < 0 ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
      if (--uses_left == 0) return false;
    }
    return true;
  }
};

}  // namespace

uint32_t ReadCoefficients(BitReader &in, Coefficients &coef) {
  const int32_t dc = coef[0];
  coef.fill(0);
  coef[0] = dc;
  const uint32_t planes = in.Bits(kBitPlaneCountBits);
  CoefficientList list;
  list.StartTransform();
  TransformReader reader{in, coef};
  for (uint32_t b = planes; b-- > 0;) {
    reader.plane = b;
    list.Walk(reader);
  }
  return in.Bits(kQuantiserBits);
}

void ReadResidue(BitReader &in, std::array<int32_t, 64> &residue) {
  residue.fill(0);
  const uint32_t allowed = in.Bits(kMaskCountBits) + 1;
  const uint32_t top = in.Bits(kMaskExponentBits);
  CoefficientList list;
  list.StartResidue();
  ResidueReader reader{in, residue, allowed};
  for (uint32_t mask = 1u << top; mask; mask >>= 1) {
    reader.mask = mask;
    if (!reader.Refine() || !list.Walk(reader)) return;
  }
}

}  // namespace zelm
