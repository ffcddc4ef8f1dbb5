// The four Huffman trees of a movie: building them from the file's tree data and
// decoding values with the lookup tables and the three-slot value cache.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vex/decoder/bit_reader.h"
#include "vex/decoder/constants.h"
#include "vex/decoder/memory.h"

namespace vexor {

// One decoded tree inside the tree block.
//
// Node entries, pre-order: a leaf holds its output value in the high half and its
// stored value in the low half; an internal node holds the marker in the low half and
// half the entry distance to its right child in the high half (its left child is the
// next entry). A cache slot holds the cached value in the high half and 0 below.
struct DecodeTree {
  uint32_t *nodes = nullptr;   // node storage; entry [capacity] is a spare leaf of value 0
  const uint32_t *lookup = nullptr;
  uint32_t lookup_mask = 0;
  uint32_t lookup_bits = 0;
  std::array<uint32_t, 3> slots{};  // entry index of each cache slot
  uint32_t capacity = 0;            // node entries the header allows
  uint32_t node_count = 0;
  uint32_t reset_value = 0;         // cache content at each frame start
  bool present = false;
  // Without cache leaves the cache can never be read, so decoding need not keep it.
  bool has_cache_leaf = false;
};

enum class TreeStatus { kBuilt, kNoMemory, kMalformed };

class TreeSet {
 public:
  // Builds the trees from the file's tree data into storage sized by the header.
  TreeStatus Build(std::span<const uint8_t> tree_data, const std::array<uint32_t, 4> &sizes, MemoryUse *use);

  DecodeTree &tree(Tree t) { return trees_[static_cast<int>(t)]; }
  const DecodeTree &tree(Tree t) const { return trees_[static_cast<int>(t)]; }
  uint32_t marker() const { return marker_; }

  void ResetCaches() {
    for (auto &t : trees_) {
      for (uint32_t s : t.slots) t.nodes[s] = t.reset_value << 16;
    }
  }

  // Colour indices the trees can produce (colour and full tree leaves, solid runs).
  std::array<bool, 256> UsedColors() const;
  // Rewrites output halves from stored halves through the map (null: identity).
  void ApplyColorMap(const std::array<uint8_t, 256> *map);

 private:
  static bool IsSlot(const DecodeTree &d, uint32_t index);

  Block block_;
  std::array<DecodeTree, kTreeCount> trees_{};
  uint32_t marker_ = 0;
};

// Decodes one value and updates the tree's cache.
[[gnu::always_inline]] inline uint32_t DecodeValue(const DecodeTree &t, uint32_t marker, BitReader &r) {
  r.Ensure(t.lookup_bits);
  uint32_t e = t.lookup[r.Peek() & t.lookup_mask];
  r.Skip(e & 0xFF);
  uint32_t idx = e >> 8;
  uint32_t n = t.nodes[idx];
  if ((n & 0xFFFF) == marker) [[unlikely]] {
    do {
      if (r.Exhausted()) {
        n = 0;
        break;
      }
      idx += r.Bit() ? (n >> 16) * 2 : 1;
      n = t.nodes[idx];
    } while ((n & 0xFFFF) == marker);
  }
  uint32_t v = n >> 16;
  if (!t.has_cache_leaf) return v;
  uint32_t *nodes = t.nodes;
  uint32_t s0 = nodes[t.slots[0]];
  if ((s0 >> 16) != v) {
    nodes[t.slots[2]] = nodes[t.slots[1]];
    nodes[t.slots[1]] = s0;
    nodes[t.slots[0]] = v << 16;
  }
  return v;
}

}  // namespace vexor
