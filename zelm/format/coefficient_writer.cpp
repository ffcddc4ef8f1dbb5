// Writing transform coefficients and residue values: the coefficient list walked as
// the reader walks it, with each bit decided from the values to send; and the length
// of a transform block's coding found without the walk, for pricing.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "zelm/format/bitstream.h"
#include "zelm/format/coefficient_list.h"
#include "zelm/format/coefficients.h"
#include "zelm/format/scan_tables.h"

namespace zelm {
namespace {

constexpr int32_t kMaxCoefficient = 32767;
constexpr uint32_t kMaxPlanes = 15;

// Magnitudes by coefficient order, 0 once sent.
using Pending = std::array<uint32_t, 64>;

bool AnyAtLeast(const Pending &pending, const ListEntry &e, uint32_t threshold) {
  for (uint32_t k = e.index; k < e.index + kEntrySpan[static_cast<uint32_t>(e.mode)] && k < 64; ++k)
    if (pending[k] >= threshold) return true;
  return false;
}

struct TransformWriter {
  BitWriter &out;
  const Pending &pending;
  const std::array<bool, 64> &negative;
  Coefficients &coded;
  // by_width[w], bit k: pending[k] has bit width w. Sets of coefficients kept as masks
  // spare a pass over all 64 per plane.
  std::array<uint64_t, kMaxPlanes + 1> by_width{};
  uint32_t plane = 0;
  uint64_t reach = 0;     // bit k: pending[k] reaches the current plane
  uint64_t sent = 0;      // bit k: sent in an earlier plane
  uint64_t sending = 0;   // bit k: sent during this plane's walk
  uint64_t at_least = 0;  // reach less sent: fixed during a walk

  void StartPlane(uint32_t b) {
    plane = b;
    reach |= by_width[b + 1];
    sent |= sending;
    sending = 0;
    at_least = reach & ~sent;
  }
  bool Significant(const ListEntry &e) {
    const uint32_t span = kEntrySpan[static_cast<uint32_t>(e.mode)];
    const bool bit = ((at_least >> e.index) & ((uint64_t{1} << span) - 1)) != 0;
    out.PutBit(bit);
    return bit;
  }
  bool Defer(uint8_t k) {
    const bool bit = ((at_least >> k) & 1) == 0;
    out.PutBit(bit);
    return bit;
  }
  bool Value(uint8_t k) {
    const uint32_t low = 1u << plane;
    const uint32_t m = std::clamp(pending[k], low, 2 * low - 1);
    if (plane) out.Put(m - low, plane);
    out.PutBit(negative[k]);
    coded[kScanOrder[k]] = negative[k] ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
    sending |= uint64_t{1} << k;
    return true;
  }
};

struct ResidueWriter {
  BitWriter *out;  // null while counting
  Pending pending;
  std::array<bool, 64> negative{};
  std::array<int32_t, 64> *coded;
  uint32_t uses_left;
  uint32_t uses = 0;
  uint32_t mask = 0;
  std::array<uint8_t, 64> nonzero{};
  uint32_t nonzero_count = 0;

  void Put(bool bit) {
    if (out) out->PutBit(bit);
  }
  bool Use() {
    ++uses;
    return --uses_left != 0;
  }
  bool Significant(const ListEntry &e) {
    const bool bit = AnyAtLeast(pending, e, mask);
    Put(bit);
    return bit;
  }
  bool Defer(uint8_t k) {
    const bool bit = pending[k] < mask;
    Put(bit);
    return bit;
  }
  bool Value(uint8_t k) {
    Put(negative[k]);
    (*coded)[kScanOrder[k]] = negative[k] ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
    nonzero[nonzero_count++] = k;
    pending[k] &= mask - 1;  // what the refinements of later masks add
    return Use();
  }
  bool Refine() {
    for (uint32_t i = 0; i < nonzero_count; ++i) {
      const uint8_t k = nonzero[i];
      const bool bit = (pending[k] & mask) != 0;
      Put(bit);
      if (!bit) continue;
      int32_t &v = (*coded)[kScanOrder[k]];
      v += v < 0 ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask);
      if (!Use()) return false;
    }
    return true;
  }
};

// The planes and the list walk of a transform block, without the quantiser.
void WriteCoefficientList(BitWriter &out, const Coefficients &coef, Coefficients &coded) {
  Pending pending{};
  std::array<bool, 64> negative{};
  uint32_t largest = 0;
  for (uint32_t k = 1; k < 64; ++k) {
    const int32_t v = std::clamp(coef[kScanOrder[k]], -kMaxCoefficient, kMaxCoefficient);
    pending[k] = static_cast<uint32_t>(std::abs(v));
    negative[k] = v < 0;
    largest = std::max(largest, pending[k]);
  }
  coded.fill(0);
  coded[0] = coef[0];
  const uint32_t planes = std::min<uint32_t>(static_cast<uint32_t>(std::bit_width(largest)), kMaxPlanes);
  out.Put(planes, kBitPlaneCountBits);
  CoefficientList list;
  list.StartTransform();
  TransformWriter writer{out, pending, negative, coded};
  for (uint32_t k = 1; k < 64; ++k)
    writer.by_width[std::min<uint32_t>(static_cast<uint32_t>(std::bit_width(pending[k])), kMaxPlanes)] |=
        uint64_t{1} << k;
  for (uint32_t b = planes; b-- > 0;) {
    writer.StartPlane(b);
    list.Walk(writer);
  }
}

}  // namespace

void WriteCoefficients(BitWriter &out, const Coefficients &coef, uint32_t quantiser, Coefficients &coded) {
  WriteCoefficientList(out, coef, coded);
  out.Put(quantiser, kQuantiserBits);
}

// The length without the walk. Every entry is visited once per plane from the plane it
// appears in down to the plane it fires in (or down to plane 0), and fires in the first
// plane that some coefficient it covers reaches; so its bits follow from the widths of
// its coefficients and the plane it appears in. A span firing in plane f does its first
// group there and leaves a quad for plane f - 1; a quad firing in f leaves its first
// group for f - 1 and appends the other three to the same walk; a group coefficient
// below its plane comes back as a single in the plane after. Singles always fire in
// their own top plane, group values in their group's plane (clamped to it).
// Group g (coefficients 4g .. 4g + 3) covers a 2x2 square of natural positions: the
// one whose top-left position is that of its first coefficient.
constexpr std::array<uint8_t, 16> kGroupCorner = [] {
  std::array<uint8_t, 16> corner{};
  for (uint32_t g = 0; g < 16; ++g) corner[g] = kScanOrder[4 * g];
  return corner;
}();
static_assert([] {
  for (uint32_t g = 0; g < 16; ++g)
    for (uint32_t i = 0; i < 4; ++i)
      if (kScanOrder[4 * g + i] != kGroupCorner[g] + (i & 1) + 8 * (i >> 1)) return false;
  return true;
}(), "each group of the coefficient order is a 2x2 square");

uint32_t CoefficientBits(const Coefficients &coef, Coefficients &coded) {
  // Magnitudes in natural order (a loop the compiler vectorises); the widest of a set
  // is the bit width of their OR.
  std::array<uint32_t, 64> natural;
  for (uint32_t p = 0; p < 64; ++p) {
    const int32_t v = coef[p];
    natural[p] = std::min<uint32_t>(v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v), kMaxCoefficient);
  }
  natural[0] = 0;
  auto magnitude = [&](uint32_t k) { return natural[kScanOrder[k]]; };
  std::array<uint32_t, 16> group_or;
  uint32_t all = 0;
  for (uint32_t g = 0; g < 16; ++g) {
    const uint32_t *corner = natural.data() + kGroupCorner[g];
    group_or[g] = corner[0] | corner[1] | corner[8] | corner[9];
    all |= group_or[g];
  }
  coded.fill(0);
  coded[0] = coef[0];
  uint32_t bits = kBitPlaneCountBits;
  auto send = [&](uint32_t k, int32_t plane) {
    const uint32_t low = 1u << plane;
    const auto m = static_cast<int32_t>(std::clamp(magnitude(k), low, 2 * low - 1));
    coded[kScanOrder[k]] = coef[kScanOrder[k]] < 0 ? -m : m;
    bits += static_cast<uint32_t>(plane) + 1;
  };
  // An entry appearing in plane c whose coefficients' magnitudes OR to `covered`:
  // counts its visits and gives the plane it fires in, or -1.
  auto visit = [&](int32_t c, uint32_t covered) {
    if (c < 0) return -1;
    const auto w = static_cast<int32_t>(std::bit_width(covered));
    const int32_t fires = w ? std::min(c, w - 1) : -1;
    bits += static_cast<uint32_t>(c - fires) + (w ? 1 : 0);
    return fires;
  };
  auto single = [&](int32_t c, uint32_t k) {
    if (const int32_t f = visit(c, magnitude(k)); f >= 0) send(k, f);
  };
  auto group = [&](int32_t f, uint32_t first) {
    bits += 4;
    for (uint32_t k = first; k < first + 4; ++k) {
      if (magnitude(k) >> f) send(k, f);
      else single(f - 1, k);
    }
  };
  auto group_entry = [&](int32_t c, uint32_t first) {
    if (const int32_t f = visit(c, group_or[first / 4]); f >= 0) group(f, first);
  };
  const int32_t top = static_cast<int32_t>(std::bit_width(all)) - 1;
  for (uint32_t first : {4u, 24u, 44u}) {
    const uint32_t g = first / 4;
    const uint32_t quad_or = group_or[g + 1] | group_or[g + 2] | group_or[g + 3] | group_or[g + 4];
    const int32_t span = visit(top, group_or[g] | quad_or);
    if (span < 0) continue;
    group(span, first);
    const int32_t quad = visit(span - 1, quad_or);
    if (quad < 0) continue;
    group_entry(quad - 1, first + 4);
    for (uint32_t k = 1; k <= 3; ++k) group_entry(quad, first + 4 + 4 * k);
  }
  for (uint32_t k = 1; k <= 3; ++k) single(top, k);
  return bits;
}

void WriteResidue(BitWriter &out, const std::array<int32_t, 64> &residue, uint32_t max_uses,
                  std::array<int32_t, 64> &coded) {
  ResidueWriter base{nullptr, {}, {}, &coded, std::clamp<uint32_t>(max_uses, 1, 128)};
  uint32_t largest = 0;
  for (uint32_t k = 0; k < 64; ++k) {
    const int32_t v = std::clamp(residue[kScanOrder[k]], -255, 255);
    base.pending[k] = static_cast<uint32_t>(std::abs(v));
    base.negative[k] = v < 0;
    largest = std::max(largest, base.pending[k]);
  }
  const uint32_t top = largest ? static_cast<uint32_t>(std::bit_width(largest)) - 1 : 0;
  auto run = [&](ResidueWriter &w) {
    coded.fill(0);
    CoefficientList list;
    list.StartResidue();
    for (uint32_t mask = 1u << top; mask; mask >>= 1) {
      w.mask = mask;
      if (!w.Refine() || !list.Walk(w)) return;
    }
  };
  // A first pass counts the uses, which the mask count field announces.
  ResidueWriter counting = base;
  run(counting);
  ResidueWriter writing = base;
  writing.out = &out;
  writing.uses_left = counting.uses ? counting.uses : base.uses_left;
  out.Put(counting.uses ? counting.uses - 1 : 0, kMaskCountBits);
  out.Put(top, kMaskExponentBits);
  run(writing);
}

}  // namespace zelm
