/*
 * Rebuilds binary prefix-code trees from a bit stream and decodes values through them. A BitSource
 * is the shared cursor, so trees, escapes and coded values have to be read in stream order. A tree
 * arrives depth first, with a 1 bit for an inner node and a 0 bit for a leaf; the 16-bit leaves of
 * a big tree are themselves coded with two byte trees read just before it. A big tree's Decode
 * also passes the value through a three-entry cache, so its result depends on earlier calls.
 */
#include "orvutil/output/tree_reader.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace orv::test {
namespace {

constexpr int kDepthGuard = 64;
constexpr size_t kByteTreeScratch = 512;

// Needs at least a root node. When the root is itself a leaf, no bit is read and the length is 0.
int Walk(const std::vector<TreeNode> &nodes, BitSource &bits, int *length = nullptr) {
  int n = 0;
  int steps = 0;
  while (!nodes[n].IsLeaf()) {
    n = bits.Bit() ? nodes[n].right : nodes[n].left;
    ++steps;
  }
  if (length) *length = steps;
  return n;
}

}  // namespace

uint32_t BitSource::Bit() {
  if (position_ / 8 >= bytes_.size()) throw std::runtime_error("read past the end of the stream");
  uint32_t bit = (bytes_[position_ / 8] >> (position_ % 8)) & 1;
  ++position_;
  return bit;
}

uint32_t BitSource::Bits(uint32_t count) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < count; ++i) v |= Bit() << i;
  return v;
}

ByteTree ByteTree::Read(BitSource &bits) {
  ByteTree t;
  std::function<int(int)> node = [&](int depth) -> int {
    if (depth > kDepthGuard) throw std::runtime_error("byte tree too deep");
    // Kept as an index, not a reference: the recursive calls push more nodes and may move the
    // vector's storage.
    int at = static_cast<int>(t.nodes_.size());
    t.nodes_.push_back({});
    if (bits.Bit()) {
      int l = node(depth + 1);
      int r = node(depth + 1);
      t.nodes_[at].left = l;
      t.nodes_[at].right = r;
    } else {
      t.nodes_[at].value = bits.Bits(8);
    }
    return at;
  };
  node(0);
  if (bits.Bit() != 0) throw std::runtime_error("byte tree not closed by a 0 bit");
  // A tree in which inner nodes have two children has an odd node count, so 256 leaves give 511
  // nodes and pass, while 257 give 513 and throw.
  if (t.nodes_.size() > kByteTreeScratch) throw std::runtime_error("byte tree too big");
  return t;
}

uint8_t ByteTree::Decode(BitSource &bits) const {
  return static_cast<uint8_t>(nodes_[Walk(nodes_, bits)].value);
}

uint32_t ByteTree::MaxDepth() const {
  std::function<uint32_t(int)> depth = [&](int n) -> uint32_t {
    if (nodes_[n].IsLeaf()) return 0;
    return 1 + std::max(depth(nodes_[n].left), depth(nodes_[n].right));
  };
  return depth(0);
}

BigTree BigTree::Read(BitSource &bits) {
  BigTree t;
  t.present_ = bits.Bit() != 0;
  if (!t.present_) return t;
  if (!bits.Bit()) throw std::runtime_error("big tree without its low-byte tree");
  ByteTree low = ByteTree::Read(bits);
  if (!bits.Bit()) throw std::runtime_error("big tree without its high-byte tree");
  ByteTree high = ByteTree::Read(bits);
  // The escapes must be known before the nodes are read, because ReadNode compares each leaf value
  // with them.
  for (uint32_t &e : t.escapes_) e = bits.Bits(16);
  t.ReadNode(bits, low, high, 0);
  if (bits.Bit() != 0) throw std::runtime_error("big tree not closed by a 0 bit");
  return t;
}

int BigTree::ReadNode(BitSource &bits, const ByteTree &low, const ByteTree &high, int depth) {
  if (depth > kDepthGuard) throw std::runtime_error("big tree too deep");
  int at = static_cast<int>(nodes_.size());
  nodes_.push_back({});
  // Pushed together with the node, so depth_[i] is the code length of nodes_[i].
  depth_.push_back(depth);
  if (bits.Bit()) {
    int l = ReadNode(bits, low, high, depth + 1);
    int r = ReadNode(bits, low, high, depth + 1);
    nodes_[at].left = l;
    nodes_[at].right = r;
    return at;
  }
  uint32_t lo = low.Decode(bits);
  uint32_t hi = high.Decode(bits);
  uint32_t value = lo | (hi << 8);
  nodes_[at].value = value;
  for (int i = 0; i < 3; ++i) {
    if (value == escapes_[i]) {
      // The current leaf has no slot yet, so the count covers earlier leaves and a non-zero result
      // means a duplicate.
      if (CacheLeaves(i) > 0) throw std::runtime_error("two leaves for one escape");
      nodes_[at].cache_slot = i;
      break;
    }
  }
  return at;
}

int BigTree::CacheLeaves(int slot) const {
  return static_cast<int>(std::count_if(nodes_.begin(), nodes_.end(),
                                        [&](const TreeNode &n) { return n.cache_slot == slot; }));
}

int BigTree::OwnLength(uint32_t value) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    // Cache leaves are skipped because they decode to a cached value, not to the value stored in
    // them.
    if (nodes_[i].IsLeaf() && nodes_[i].cache_slot < 0 && nodes_[i].value == value) return depth_[i];
  }
  return -1;
}

int BigTree::EscapeLength(int slot) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].cache_slot == slot) return depth_[i];
  }
  return -1;
}

uint32_t BigTree::Leaves(int n) const {
  if (nodes_[n].IsLeaf()) return 1;
  return Leaves(nodes_[n].left) + Leaves(nodes_[n].right);
}

uint32_t BigTree::MaxLeftLeaves() const {
  uint32_t most = 0;
  for (const TreeNode &n : nodes_) {
    if (!n.IsLeaf()) most = std::max(most, Leaves(n.left));
  }
  return most;
}

uint32_t BigTree::Decode(BitSource &bits) {
  if (nodes_.empty()) throw std::runtime_error("decoding from an absent tree");
  const TreeNode &leaf = nodes_[Walk(nodes_, bits, &last_length_)];
  uint32_t v = leaf.cache_slot >= 0 ? cache_[leaf.cache_slot] : leaf.value;
  // A repeat of the newest value leaves the cache alone. Otherwise the entries shift by one
  // without a search for duplicates: {5, 7, 9} followed by 7 becomes {7, 5, 7}.
  if (v != cache_[0]) {
    cache_[2] = cache_[1];
    cache_[1] = cache_[0];
    cache_[0] = v;
  }
  return v;
}

}  // namespace orv::test
