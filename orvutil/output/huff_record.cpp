// Opening and closing Huffman encoders. A record is one zeroed block from orvmalloc:
// the record, its symbol table and the tree builder's work tables, so that builds on
// different records never share state.
#include <cstring>

#include "orvutil/output/huff_record.h"

namespace orv::huff {
namespace {

constexpr size_t kAlign = 32;

// Rounds up to the next multiple of 32: 0 stays 0, 32 stays 32 and 33 becomes 64.
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// Offsets of the arrays that follow the record in its block.
struct Layout {
  size_t symbols, node_weight, leaf_order, left, right, leaf_count, total;
};

// Each offset is the previous one plus that table's rounded size, so the tables never overlap and
// each starts a multiple of 32 bytes into the block. n entries are enough for the node tables too,
// since n leaves need at most n - 1 merges.
constexpr Layout LayoutFor(size_t n) {
  Layout l{};
  l.symbols = RoundUp(sizeof(Huff));
  l.node_weight = l.symbols + RoundUp(n * sizeof(HuffSymbol));
  l.leaf_order = l.node_weight + RoundUp(n * sizeof(uint64_t));
  l.left = l.leaf_order + RoundUp(n * sizeof(uint32_t));
  l.right = l.left + RoundUp(n * sizeof(uint32_t));
  l.leaf_count = l.right + RoundUp(n * sizeof(uint32_t));
  l.total = l.leaf_count + RoundUp(n * sizeof(uint32_t));
  return l;
}

// OpenRecord casts the total to int32_t for orvmalloc. The wide layout is the larger of the two it
// can ask for, so this one check covers both.
static_assert(LayoutFor(kWideSymbols).total < INT32_MAX);

Huff *OpenRecord(bool byte_mode) {
  const size_t n = byte_mode ? kByteSymbols : kWideSymbols;
  const Layout l = LayoutFor(n);
  auto *block = static_cast<uint8_t *>(orvmalloc(static_cast<int32_t>(l.total)));
  if (!block) return nullptr;
  // Zeroing leaves output and both byte encoders null, which HuffSetOutput relies on to tell
  // whether there are byte encoders to update.
  std::memset(block, 0, l.total);
  auto *h = reinterpret_cast<Huff *>(block);
  h->symbols = reinterpret_cast<HuffSymbol *>(block + l.symbols);
  h->byte_mode = byte_mode ? 1 : 0;
  return h;
}

}  // namespace

// Recomputes the layout from byte_mode instead of storing pointers, so byte_mode must not change
// once the record is open.
TreeWork Work(Huff &h) {
  const size_t n = SymbolCount(h);
  const Layout l = LayoutFor(n);
  auto *block = reinterpret_cast<uint8_t *>(&h);
  return {
      {reinterpret_cast<uint64_t *>(block + l.node_weight), n},
      {reinterpret_cast<uint32_t *>(block + l.leaf_order), n},
      {reinterpret_cast<uint32_t *>(block + l.left), n},
      {reinterpret_cast<uint32_t *>(block + l.right), n},
      {reinterpret_cast<uint32_t *>(block + l.leaf_count), n},
  };
}

}  // namespace orv::huff

using namespace orv::huff;

extern "C" ORV_API Huff *HuffOpen(uint32_t byte_mode) noexcept {
  Huff *h = OpenRecord(byte_mode != 0);
  if (!h || byte_mode) return h;
  h->low_byte = OpenRecord(true);
  h->high_byte = OpenRecord(true);
  if (!h->low_byte || !h->high_byte) {
    HuffClose(h);
    return nullptr;
  }
  return h;
}

extern "C" ORV_API void HuffSetOutput(Huff *h, ORVFile *output) noexcept {
  if (!h) return;
  h->output = output;
  // The byte encoders write their own trees and the big tree's leaf values, so they must share the
  // same bit stream.
  if (h->low_byte) h->low_byte->output = output;
  if (h->high_byte) h->high_byte->output = output;
}

// The symbol and work tables lie in the record's block and go with it. Byte encoders have no
// encoders of their own, so freeing their blocks is enough. The output stays open.
extern "C" ORV_API void HuffClose(Huff *h) noexcept {
  if (!h) return;
  orvfree(h->low_byte);
  orvfree(h->high_byte);
  orvfree(h);
}
