// The residue walk of SweepResidue: the reader's coefficient list, deciding each bit
// from the values to send and counting it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "zelm/format/bitstream.h"
#include "zelm/format/coefficient_list.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder::detail {

template <typename Step>
struct ResidueCounter {
  std::array<uint32_t, 64> pending{};  // magnitudes still to send, by coefficient order
  std::array<bool, 64> negative{};
  std::array<int32_t, 64> values{};    // natural positions
  // Scan positions in the order they became nonzero, which is the order Refine spends its bits in;
  // only the first nonzero_count entries are valid.
  std::array<uint8_t, 64> nonzero{};
  uint32_t nonzero_count = 0;
  uint32_t mask = 0;
  uint32_t bits = 0;
  uint32_t uses = 0;
  Step *step;

  // The step is called before the limit is tested, so use 128 is still reported and then ends the
  // walk. It gets a pointer to the live values, which later uses overwrite: a step that keeps them
  // must copy.
  bool Use(uint8_t k) {
    ++uses;
    const ResidueStep s{uses, bits, &values, kScanOrder[k]};
    return (*step)(s) && uses < kMaxResidueUses;
  }
  bool Significant(const ListEntry &e) {
    ++bits;
    const uint32_t end = std::min<uint32_t>(e.index + kEntrySpan[static_cast<uint32_t>(e.mode)], 64);
    for (uint32_t k = e.index; k < end; ++k)
      if (pending[k] >= mask) return true;
    return false;
  }
  bool Defer(uint8_t k) {
    ++bits;
    return pending[k] < mask;
  }
  bool Value(uint8_t k) {
    ++bits;  // the sign
    values[kScanOrder[k]] = negative[k] ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
    nonzero[nonzero_count++] = k;
    pending[k] &= mask - 1;  // what the refinements of later masks add
    return Use(k);
  }
  // A zero bit is counted but makes no use, so it shows up only in the bits of the next use.
  // Magnitude 5 becomes 4 at mask 4, spends a bit without a use at mask 2, and reaches 5 at mask
  // 1.
  bool Refine() {
    for (uint32_t i = 0; i < nonzero_count; ++i) {
      const uint8_t k = nonzero[i];
      ++bits;
      if (!(pending[k] & mask)) continue;
      int32_t &v = values[kScanOrder[k]];
      v += v < 0 ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
      if (!Use(k)) return false;
    }
    return true;
  }
};

}  // namespace zelm::encoder::detail

namespace zelm::encoder {

template <typename Step>
void SweepResidue(const std::array<int32_t, 64> &residue, Step &&step) {
  detail::ResidueCounter<std::remove_reference_t<Step>> c;
  c.step = &step;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < 64; ++k) {
    const int32_t v = std::clamp(residue[kScanOrder[k]], -255, 255);
    c.pending[k] = static_cast<uint32_t>(std::abs(v));
    c.negative[k] = v < 0;
    largest = std::max(largest, c.pending[k]);
  }
  // An all-zero residue never reaches step; going on would make top wrap, as bit_width(0) is 0.
  if (largest == 0) return;
  const uint32_t top = static_cast<uint32_t>(std::bit_width(largest)) - 1;
  c.bits = kMaskExponentBits;
  CoefficientList list;
  list.StartResidue();
  for (uint32_t mask = 1u << top; mask; mask >>= 1) {
    c.mask = mask;
    // Refine goes first so that it meets only values from larger masks; after Walk it would also
    // spend a bit on those just coded at this mask.
    if (!c.Refine() || !list.Walk(c)) return;
  }
}

}  // namespace zelm::encoder
