// Choosing a bundle's code tree and symbol map from the counts of its symbols, and
// sending the choice in the plane header. Symbols are ranked by descending count
// (lower symbol first on ties). Every tree 1..15 is priced with the merge form of each
// depth (symbols as close to rank order as the depth allows) and the list form of 1..8
// named symbols (taken only when strictly cheaper than the best merge); the price is
// the description's bits plus each symbol's count times its code length. Tree 0 costs
// 4 bits a symbol and no description. The cheapest wins, the lower tree on ties.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/bit_sink.h"
#include "zelm/format/code_trees.h"
#include "zelm/format/symbol_map.h"

namespace zelm::encoder {

using SymbolCounts = std::array<uint32_t, kTreeSymbols>;

enum class MapForm : uint8_t { kIdentity, kList, kMerge };

struct MapChoice {
  SymbolMap map;               // tree and permutation
  MapForm form = MapForm::kIdentity;
  uint8_t size = 0;            // list: values named; merge: depth
  uint64_t price_bits = 0;     // description + coded symbols (without the tree number)
};

MapChoice ChooseMap(const SymbolCounts &counts);

// The map as the plane header carries it: tree number, then the form's bits.
void WriteMapChoice(BitSink &out, const MapChoice &choice);

// Position of each value in a map (the inverse permutation), for coding symbols.
struct SymbolCoder {
  SymbolCoder() : SymbolCoder(SymbolMap{}) {}
  explicit SymbolCoder(const SymbolMap &map);
  void Put(BitSink &out, uint32_t value) const { out.Put(codes[value].bits, codes[value].length); }
  std::array<TreeCode, kTreeSymbols> codes{};
};

}  // namespace zelm::encoder
