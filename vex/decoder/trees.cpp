// Reading the serialised trees and turning them into node arrays and lookup tables.
#include "vex/decoder/trees.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

namespace vexor {
namespace {

// Largest node storage one tree gets, whatever the header asks: more than twice what
// a tree of all 65536 distinct values needs.
constexpr uint32_t kMaxTreeEntries = 262144;
// A full binary tree with 256 leaves has 511 nodes, so 512 entries hold every byte value once.
constexpr uint32_t kByteTreeEntries = 512;
// The two sentinels lie under the open internal nodes. The leaf that completes the root pops
// kStackTop, and a 0 bit read when only kStackEnd is left ends the tree.
constexpr int kStackEnd = -2;
constexpr int kStackTop = -1;

using TreeReader = BitReader;

// A byte tree in scratch form: internal entries keep their right child's index.
struct ByteTree {
  struct Entry {
    uint16_t right = 0;
    uint8_t value = 0;
    bool leaf = false;
  };
  std::array<Entry, kByteTreeEntries> entries{};

  // The tree comes in preorder: 1 opens an internal node, 0 and eight bits make a leaf. Each leaf
  // closes the innermost open node's left side, so that node's right child is the next entry. For
  // 1, 0 A, 0 B, 0 the root is entry 0, A is 1, B is 2, and the root's right is 2.
  bool Read(TreeReader &r) {
    std::vector<int> stack{kStackEnd, kStackTop};
    uint32_t used = 0;
    for (;;) {
      uint32_t bit = r.Bit();
      if (r.Overrun()) return false;
      if (bit) {
        if (used >= kByteTreeEntries) return false;
        entries[used] = Entry{};
        stack.push_back(static_cast<int>(used++));
        continue;
      }
      if (stack.back() == kStackEnd) return true;
      if (used >= kByteTreeEntries) return false;
      // Running out of data within these eight bits is noticed on the next round, since success
      // needs one more bit to be read first.
      entries[used++] = Entry{0, static_cast<uint8_t>(r.Bits(8)), true};
      int top = stack.back();
      stack.pop_back();
      if (top >= 0) entries[top].right = static_cast<uint16_t>(used);
    }
  }

  // One walk from the root; a malformed right link ends it at entry 0's value.
  uint8_t Walk(TreeReader &r) const {
    uint32_t i = 0;
    // The left child is the next entry, so only right links are stored. A tree of a single leaf
    // returns its value without using a bit.
    for (uint32_t steps = 0; !entries[i].leaf && steps < kByteTreeEntries; ++steps) {
      i = r.Bit() ? entries[i].right : i + 1;
      if (i >= kByteTreeEntries) return 0;
    }
    return entries[i].value;
  }
};

enum class Kind : uint8_t { kLeaf, kInternal, kSlot };

// One big tree in scratch form, before the marker is known.
struct ScratchTree {
  std::vector<uint32_t> value;  // leaf: stored value; internal: half right distance
  // Kept apart from the values because internal nodes can be marked within the value only once the
  // marker is chosen, after all trees are read.
  std::vector<Kind> kind;
  std::array<uint32_t, 3> slots{};
  bool present = false;
  bool has_cache_leaf = false;
};

bool ReadBigTree(TreeReader &r, uint32_t capacity, ScratchTree &out) {
  out.present = r.Bit() != 0;
  if (r.Overrun()) return false;
  if (!out.present) {
    // An absent tree points its slots at index capacity, the extra node that Build reserves, so
    // the indexes still refer to real storage.
    out.slots = {capacity, capacity, capacity};
    return true;
  }
  bool has_low = r.Bit() != 0;
  auto low = std::make_unique<ByteTree>();
  auto high = std::make_unique<ByteTree>();
  if (has_low && !low->Read(r)) return false;
  bool has_high = r.Bit() != 0;
  if (has_high && !high->Read(r)) return false;
  // Every leaf of a present tree needs both bytes.
  if (!has_low || !has_high) return false;
  std::array<uint32_t, 3> escape{};
  for (auto &e : escape) e = r.Bits(16);
  std::array<bool, 3> placed{};

  std::vector<int64_t> stack{kStackEnd, kStackTop};
  for (;;) {
    uint32_t bit = r.Bit();
    if (r.Overrun()) return false;
    if (bit) {
      if (out.value.size() >= capacity) return false;
      stack.push_back(static_cast<int64_t>(out.value.size()));
      out.value.push_back(0);
      out.kind.push_back(Kind::kInternal);
      continue;
    }
    if (stack.back() == kStackEnd) break;
    if (out.value.size() >= capacity) return false;
    uint32_t v = low->Walk(r);
    v |= static_cast<uint32_t>(high->Walk(r)) << 8;
    if (r.Overrun()) return false;
    uint32_t index = static_cast<uint32_t>(out.value.size());
    Kind kind = Kind::kLeaf;
    for (int s = 0; s < 3; ++s) {
      // Each escape value claims only the first leaf that matches it, and that leaf becomes a
      // cache slot holding 0. Later leaves of the same value stay ordinary, unless another escape
      // has the same value.
      if (!placed[s] && v == escape[s]) {
        placed[s] = true;
        out.has_cache_leaf = true;
        out.slots[s] = index;
        kind = Kind::kSlot;
        v = 0;
        break;
      }
    }
    out.value.push_back(v);
    out.kind.push_back(kind);
    int64_t top = stack.back();
    stack.pop_back();
    if (top >= 0) {
      uint32_t distance = static_cast<uint32_t>(out.value.size() - static_cast<size_t>(top));
      // A left subtree of L leaves has 2L-1 nodes, so the distance from parent to right child is
      // 2L and half of it loses nothing: three leaves on the left give 6, stored as 3. The half
      // must fit the upper 16 bits of a node word.
      if (distance % 2 != 0 || distance / 2 > 0xFFFF) return false;
      out.value[static_cast<size_t>(top)] = distance / 2;
    }
  }
  // Escapes that matched no leaf get a slot after the tree. No path leads there, but it takes up
  // capacity like any other node.
  for (int s = 0; s < 3; ++s) {
    if (placed[s]) continue;
    if (out.value.size() >= capacity) return false;
    out.slots[s] = static_cast<uint32_t>(out.value.size());
    out.value.push_back(0);
    out.kind.push_back(Kind::kSlot);
  }
  return true;
}

void BuildLookup(const ScratchTree &s, uint32_t bits, uint32_t spare, uint32_t *lookup) {
  uint32_t n = 1u << bits;
  for (uint32_t i = 0; i < n; ++i) {
    if (!s.present) {
      lookup[i] = spare << 8;
      continue;
    }
    uint32_t node = 0;
    uint32_t steps = 0;
    while (steps < bits && s.kind[node] == Kind::kInternal) {
      // Bits are used lowest first. With a root whose children are leaves 1 and 2, any i with its
      // lowest bit set reaches node 2 in one step, giving 2 << 8 | 1 = 513. Paths longer than the
      // table's bits stop at an internal node with steps equal to bits.
      node += ((i >> steps) & 1) ? s.value[node] * 2 : 1;
      ++steps;
    }
    lookup[i] = node << 8 | steps;
  }
}

}  // namespace

// Reads all the trees into scratch form first, because the marker must differ from the leaves of
// every one of them, and only then writes the final words. One block holds the lookup tables
// followed by the node arrays, each with a spare node at its end.
TreeStatus TreeSet::Build(std::span<const uint8_t> tree_data, const std::array<uint32_t, 4> &sizes,
                          MemoryUse *use) {
  std::array<uint32_t, kTreeCount> capacity{};
  size_t lookup_entries = 3 * (1u << kDataLookupBits) + (1u << kTypeLookupBits);
  size_t total = lookup_entries;
  for (int t = 0; t < kTreeCount; ++t) {
    capacity[t] = std::min(sizes[t] / 4, kMaxTreeEntries);
    total += capacity[t] + 1;
  }
  if (!block_.Allocate(total * sizeof(uint32_t), use)) return TreeStatus::kNoMemory;

  TreeReader r(tree_data.data(), tree_data.size());
  std::array<ScratchTree, kTreeCount> scratch;
  // The trees share one bit stream, so each starts at the bit where the one before ended and the
  // order is fixed.
  for (int t = 0; t < kTreeCount; ++t) {
    if (!ReadBigTree(r, capacity[t], scratch[t])) return TreeStatus::kMalformed;
  }

  // The marker: the lowest value no leaf stores (cache slots count as 0).
  auto used = std::make_unique<std::bitset<65536>>();
  used->set(0);
  for (const auto &s : scratch) {
    for (size_t i = 0; i < s.value.size(); ++i) {
      if (s.kind[i] == Kind::kLeaf) used->set(s.value[i]);
    }
  }
  marker_ = 0;
  while (marker_ < 65536 && used->test(marker_)) ++marker_;
  // If leaves use all 65536 values, none is left to tell an internal node from a leaf.
  if (marker_ == 65536) return TreeStatus::kMalformed;

  auto *words = reinterpret_cast<uint32_t *>(block_.data());
  uint32_t *lookup = words;
  uint32_t *nodes = words + lookup_entries;
  for (int t = 0; t < kTreeCount; ++t) {
    const ScratchTree &s = scratch[t];
    DecodeTree &d = trees_[t];
    d.nodes = nodes;
    d.capacity = capacity[t];
    d.node_count = static_cast<uint32_t>(s.value.size());
    d.present = s.present;
    d.slots = s.slots;
    d.has_cache_leaf = s.has_cache_leaf;
    d.reset_value = 0;
    d.lookup_bits = t == static_cast<int>(Tree::kType) ? kTypeLookupBits : kDataLookupBits;
    d.lookup_mask = (1u << d.lookup_bits) - 1;
    for (size_t i = 0; i < s.value.size(); ++i) {
      switch (s.kind[i]) {
        // The low half keeps the value as read, while the high half is the one to hand out and may
        // be recoloured later. An internal node has the marker in its low half and half the right
        // distance in its high half.
        case Kind::kLeaf: nodes[i] = s.value[i] << 16 | s.value[i]; break;
        case Kind::kInternal: nodes[i] = s.value[i] << 16 | marker_; break;
        case Kind::kSlot: nodes[i] = 0; break;
      }
    }
    nodes[capacity[t]] = 0;  // the spare leaf an absent tree decodes to
    BuildLookup(s, d.lookup_bits, capacity[t], lookup);
    d.lookup = lookup;
    lookup += 1u << d.lookup_bits;
    nodes += capacity[t] + 1;
  }
  return TreeStatus::kBuilt;
}

std::array<bool, 256> TreeSet::UsedColors() const {
  std::array<bool, 256> used{};
  for (Tree t : {Tree::kColor, Tree::kFull}) {
    const DecodeTree &d = tree(t);
    for (uint32_t i = 0; i < d.node_count; ++i) {
      uint32_t n = d.nodes[i];
      uint32_t stored = n & 0xFFFF;
      // A slot's word looks like a leaf of value 0, so it has to be skipped by index or colour 0
      // would be reported as used.
      if (stored == marker_ || IsSlot(d, i)) continue;
      used[stored & 0xFF] = true;
      used[stored >> 8] = true;
    }
  }
  const DecodeTree &type = tree(Tree::kType);
  for (uint32_t i = 0; i < type.node_count; ++i) {
    uint32_t stored = type.nodes[i] & 0xFFFF;
    if (stored == marker_ || IsSlot(type, i)) continue;
    // Only solid kinds carry a colour in the upper byte of a type leaf.
    if ((stored & 3) == kKindSolid) used[stored >> 8] = true;
  }
  return used;
}

void TreeSet::ApplyColorMap(const std::array<uint8_t, 256> *map) {
  auto m = [map](uint32_t c) { return map ? (*map)[c] : c; };
  for (Tree t : {Tree::kColor, Tree::kFull, Tree::kType}) {
    DecodeTree &d = tree(t);
    for (uint32_t i = 0; i < d.node_count; ++i) {
      uint32_t stored = d.nodes[i] & 0xFFFF;
      if (stored == marker_ || IsSlot(d, i)) continue;
      uint32_t out = stored;
      if (t == Tree::kType) {
        if ((stored & 3) == kKindSolid) out = (stored & 0xFF) | m(stored >> 8) << 8;
      } else {
        out = m(stored & 0xFF) | m(stored >> 8) << 8;
      }
      // Mapping starts from the stored low half, so repeated calls do not add up and a null map
      // restores the original colours. With 1 mapped to 10 and 2 to 20, stored 0x0201 becomes
      // 0x140A0201.
      d.nodes[i] = out << 16 | stored;
    }
  }
  // Slots are skipped above, so their starting colour pair is mapped here: if 0 maps to 7, the
  // reset value is 0x0707.
  uint32_t zero = m(0);
  tree(Tree::kColor).reset_value = zero | zero << 8;
  tree(Tree::kFull).reset_value = zero | zero << 8;
}

bool TreeSet::IsSlot(const DecodeTree &d, uint32_t index) {
  return index == d.slots[0] || index == d.slots[1] || index == d.slots[2];
}

}  // namespace vexor
