// Symbol maps: a code tree and the permutation that turns a decoded position into a
// 4-bit value. Sent as a tree number and, for trees other than 0, either a short list
// of the first values or the bits of a merge of runs.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/format/bit_reader.h"
#include "zelm/format/bit_writer.h"
#include "zelm/format/code_trees.h"

namespace zelm {

struct SymbolMap {
  uint8_t tree = 0;
  std::array<uint8_t, kTreeSymbols> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

SymbolMap ReadSymbolMap(BitReader &in);

inline uint32_t DecodeSymbol(BitReader &in, const SymbolMap &map) {
  const TreeEntry e = kTreeLookups[map.tree][in.Peek(kTreeLookupBits)];
  in.Skip(e.length);
  return map.values[e.position];
}

// Writing. The list form names the first values and lets the others follow in
// increasing order; it is chosen when at most eight values need naming, otherwise the
// map goes as a full merge (four passes).
void WriteSymbolMap(BitWriter &out, const SymbolMap &map);
// The merge form with a given depth (0..3), after the tree number when with_tree; the
// map must be one that depth can produce (any map for depth 3) and its tree not 0.
void WriteSymbolMapMerge(BitWriter &out, const SymbolMap &map, uint32_t depth, bool with_tree = true);
void WriteSymbol(BitWriter &out, const SymbolMap &map, uint32_t value);

}  // namespace zelm
