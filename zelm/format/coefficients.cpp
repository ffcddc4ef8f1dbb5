// Reading transform coefficients and residue values through the coefficient list.
#include "zelm/format/coefficients.h"

#include "zelm/format/bitstream.h"
#include "zelm/format/coefficient_list.h"
#include "zelm/format/scan_tables.h"

namespace zelm {
namespace {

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

// The transform list walked without the list's coder interface: a coefficient's flag
// and its value (b magnitude bits and the sign, at plane b) are taken from one look at
// the next bits, and what a flag decides is done by arithmetic rather than branches, as
// flags are as good as random. Same bits, same values as the generic walk. The reader
// works on a copy of the bit reader: the list's byte-wide entries may alias anything,
// so every change to them would otherwise reload and store the reader's state.
uint32_t ReadCoefficients(BitReader &in, Coefficients &coef) {
  const int32_t dc = coef[0];
  coef.fill(0);
  coef[0] = dc;
  BitReader bits = in;
  const uint32_t planes = bits.Bits(kBitPlaneCountBits);
  CoefficientList list;
  list.StartTransform();
  ListEntry *const entries = list.entries_.data();
  uint32_t head = list.head_, tail = list.tail_;
  for (uint32_t b = planes; b-- > 0;) {
    const uint32_t low = 1u << b;
    const uint32_t with_value = b + 2;  // flag, magnitude bits, sign
    // The signed value whose magnitude bits and sign start at bit 0 of w, negated by
    // arithmetic: (m ^ -1) + 1 = -m.
    auto value = [&](uint64_t w) {
      const auto m = static_cast<int32_t>((static_cast<uint32_t>(w) & (low - 1)) + low);
      const auto negative = -static_cast<int32_t>((w >> b) & 1);
      return (m ^ negative) - negative;
    };
    // A group: each coefficient's flag 1 puts it back as a single, 0 gives its value.
    auto group = [&](uint32_t first) {
      for (uint32_t c = first; c < first + 4; ++c) {
        const uint64_t w = bits.Window(with_value);
        const uint32_t now = (static_cast<uint32_t>(w) & 1) ^ 1;  // 0: deferred
        coef[kScanOrder[c]] = value(w >> 1) & -static_cast<int32_t>(now);
        entries[head - 1] = {static_cast<uint8_t>(c), EntryMode::kSingle};
        head -= now ^ 1;
        bits.Skip(1 + (with_value - 1) * now);
      }
    };
    uint32_t kept = head;
    for (uint32_t i = head; i < tail; ++i) {
      const ListEntry e = entries[i];
      const uint64_t w = bits.Window(with_value);
      const uint32_t fired = static_cast<uint32_t>(w) & 1;
      if (e.mode == EntryMode::kSingle) {
        // Not fired, its coefficient is still 0 and it stays.
        coef[kScanOrder[e.index]] = value(w >> 1) & -static_cast<int32_t>(fired);
        entries[kept] = e;
        kept += fired ^ 1;
        bits.Skip(1 + (with_value - 1) * fired);
        continue;
      }
      bits.Skip(1);
      if (!fired) {
        entries[kept++] = e;
        continue;
      }
      switch (e.mode) {
        case EntryMode::kSpan:
          entries[kept++] = {static_cast<uint8_t>(e.index + 4), EntryMode::kQuad};
          group(e.index);
          break;
        case EntryMode::kQuad:
          entries[kept++] = {e.index, EntryMode::kGroup};
          for (uint32_t k = 1; k <= 3; ++k) entries[tail++] = {static_cast<uint8_t>(e.index + 4 * k), EntryMode::kGroup};
          break;
        default:  // a group dies
          group(e.index);
          break;
      }
    }
    tail = kept;
  }
  const uint32_t quantiser = bits.Bits(kQuantiserBits);
  in = bits;
  return quantiser;
}

// Through a copy of the bit reader, for the reason above.
void ReadResidue(BitReader &in, std::array<int32_t, 64> &residue) {
  residue.fill(0);
  BitReader bits = in;
  const uint32_t allowed = bits.Bits(kMaskCountBits) + 1;
  const uint32_t top = bits.Bits(kMaskExponentBits);
  CoefficientList list;
  list.StartResidue();
  ResidueReader reader{bits, residue, allowed};
  for (uint32_t mask = 1u << top; mask; mask >>= 1) {
    reader.mask = mask;
    if (!reader.Refine() || !list.Walk(reader)) break;
  }
  in = bits;
}

}  // namespace zelm
