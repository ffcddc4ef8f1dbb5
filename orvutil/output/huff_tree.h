// Building Huffman codes from symbol counts.
#pragma once

#include <cstdint>
#include <span>

#include "orvutil/output/huff_record.h"

namespace orv::huff {

// A built tree. Node ids below symbol_count are leaves (the id is the symbol); the
// internal node made by merge k has id symbol_count + k, its children in the work
// tables' left[k] and right[k].
struct Tree {
  uint32_t symbol_count = 0;
  uint32_t leaves = 0;
  uint32_t root = 0;

  bool IsLeaf(uint32_t id) const { return id < symbol_count; }
  uint32_t Merge(uint32_t id) const { return id - symbol_count; }
};

enum class BuildStatus {
  kBuilt,
  kTooDeep,  // a code would be longer than HUFF_MAX_CODE_LENGTH bits
  kTooWide,  // a left subtree holds more leaves than the reader can skip
};

// Builds the tree of the symbols whose count (held in their code field) is not 0 and
// replaces those counts by codes (first bit in bit 0, left 0, right 1) and lengths.
// Other entries are left as they are. At least one count must be non-zero.
//
// The two least frequent entries are merged, the less frequent one on the right; on
// equal counts leaves go before merged nodes and older nodes before newer ones, and
// among leaves of one count the higher symbol goes first.
BuildStatus BuildCodes(std::span<HuffSymbol> symbols, const TreeWork &work, Tree &tree) noexcept;

}  // namespace orv::huff
