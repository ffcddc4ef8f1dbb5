// Reading and writing the three forms of a symbol map.
#include "zelm/format/symbol_map.h"

#include "zelm/format/bitstream.h"

namespace zelm {
namespace {

constexpr uint32_t kListForm = 1;
constexpr uint32_t kMaxListed = 1u << kListCountBits;

// Fills map[listed..] with the values not among map[0..listed-1], in increasing order.
void FillUnlisted(SymbolMap &map, uint32_t listed) {
  std::array<bool, kTreeSymbols> used{};
  for (uint32_t i = 0; i < listed; ++i) used[map.values[i]] = true;
  uint32_t next = listed;
  for (uint32_t v = 0; v < kTreeSymbols && next < kTreeSymbols; ++v)
    if (!used[v]) map.values[next++] = static_cast<uint8_t>(v);
  // A list that repeats a value leaves the last places with 0: still a valid value.
  for (; next < kTreeSymbols; ++next) map.values[next] = 0;
}

// Merge passes over runs of 1, 2, 4, ... entries; `choose` gives the bit that picks
// the right run's next entry over the left's.
template <typename Choose>
void MergePasses(std::array<uint8_t, kTreeSymbols> &list, uint32_t passes, Choose &&choose) {
  std::array<uint8_t, kTreeSymbols> merged{};
  for (uint32_t pass = 0; pass < passes; ++pass) {
    const uint32_t run = 1u << pass;
    uint32_t out = 0;
    for (uint32_t left = 0; left < kTreeSymbols; left += 2 * run) {
      uint32_t l = left, r = left + run;
      const uint32_t l_end = left + run, r_end = left + 2 * run;
      while (l < l_end && r < r_end) merged[out++] = choose(list[l], list[r]) ? list[r++] : list[l++];
      while (l < l_end) merged[out++] = list[l++];
      while (r < r_end) merged[out++] = list[r++];
    }
    list = merged;
  }
}

}  // namespace

SymbolMap ReadSymbolMap(BitReader &in) {
  SymbolMap map;
  map.tree = static_cast<uint8_t>(in.Bits(kTreeNumberBits));
  if (map.tree == 0) return map;
  if (in.Bit() == kListForm) {
    const uint32_t listed = in.Bits(kListCountBits) + 1;
    for (uint32_t i = 0; i < listed; ++i) map.values[i] = static_cast<uint8_t>(in.Bits(kNibbleBits));
    FillUnlisted(map, listed);
  } else {
    const uint32_t passes = in.Bits(kMergeDepthBits) + 1;
    MergePasses(map.values, passes, [&in](uint8_t, uint8_t) { return in.Bit() != 0; });
  }
  return map;
}

void WriteSymbolMap(BitWriter &out, const SymbolMap &map) {
  out.Put(map.tree, kTreeNumberBits);
  if (map.tree == 0) return;
  // The shortest head after which the values run in increasing order without gaps
  // of listed values.
  for (uint32_t listed = 1; listed <= kMaxListed; ++listed) {
    SymbolMap trial = map;
    FillUnlisted(trial, listed);
    if (trial.values == map.values) {
      out.PutBit(kListForm);
      out.Put(listed - 1, kListCountBits);
      for (uint32_t i = 0; i < listed; ++i) out.Put(map.values[i], kNibbleBits);
      return;
    }
  }
  WriteSymbolMapMerge(out, map, 3, false);
}

void WriteSymbolMapMerge(BitWriter &out, const SymbolMap &map, uint32_t depth, bool with_tree) {
  if (with_tree) out.Put(map.tree, kTreeNumberBits);
  out.PutBit(0);
  out.Put(depth, kMergeDepthBits);
  // Merging by each value's place in the wanted map yields the map itself.
  std::array<uint8_t, kTreeSymbols> place{};
  for (uint32_t i = 0; i < kTreeSymbols; ++i) place[map.values[i]] = static_cast<uint8_t>(i);
  std::array<uint8_t, kTreeSymbols> list{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  MergePasses(list, depth + 1, [&](uint8_t l, uint8_t r) {
    const bool right = place[r] < place[l];
    out.PutBit(right);
    return right;
  });
}

void WriteSymbol(BitWriter &out, const SymbolMap &map, uint32_t value) {
  for (uint32_t p = 0; p < kTreeSymbols; ++p)
    if (map.values[p] == value) {
      const TreeCode c = kTreeCodes[map.tree][p];
      out.Put(c.bits, c.length);
      return;
    }
}

}  // namespace zelm
