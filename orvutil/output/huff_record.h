// The Huffman encoder record's private view: its block layout, the tree builder's
// work tables inside it, and the constants both sides of the coder agree on.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil.h"

namespace orv::huff {

inline constexpr uint32_t kByteSymbols = 256;
inline constexpr uint32_t kWideSymbols = 65536;
inline constexpr uint32_t kCacheSlots = 3;
inline constexpr uint32_t kEscapeBits = 16;
inline constexpr uint32_t kByteValueBits = 8;
// An escape whose slot was hit this often or less costs more in the tree than it
// saves in the codes, so it stays out.
inline constexpr uint32_t kEscapeMinHits = 32;
// The reader keeps the distance to a right child as the number of leaves in the left
// subtree, in 16 bits.
inline constexpr uint32_t kMaxLeftLeaves = 65535;

// Sizes of node storage the reader allocates, in bytes (4 per node entry plus three
// cache slots).
inline constexpr int32_t kAbsentTreeStorage = 12;
inline constexpr int32_t kSingleLeafStorage = 20;
inline constexpr int32_t kBaseTreeStorage = 16;
inline constexpr int32_t kStoragePerInternalNode = 8;

// The tree builder's tables: leaves in merge order, internal nodes in creation order.
struct TreeWork {
  std::span<uint64_t> node_weight;
  std::span<uint32_t> leaf_order;
  std::span<uint32_t> left;
  std::span<uint32_t> right;
  std::span<uint32_t> leaf_count;
};

inline uint32_t SymbolCount(const Huff &h) { return h.byte_mode ? kByteSymbols : kWideSymbols; }
inline uint32_t SymbolMask(const Huff &h) { return SymbolCount(h) - 1; }
inline std::span<HuffSymbol> Symbols(Huff &h) { return {h.symbols, SymbolCount(h)}; }

// The work tables of this record (they live in the record's own block).
TreeWork Work(Huff &h);

// Writes a symbol's code as built by the last tree build.
inline void WriteCode(Huff &h, uint32_t symbol) {
  const HuffSymbol &s = h.symbols[symbol & SymbolMask(h)];
  if (s.length <= HUFF_MAX_CODE_LENGTH) ORVFilePutBits(h.output, s.code, s.length);
}

}  // namespace orv::huff
