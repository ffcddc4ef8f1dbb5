// A reader of the palette-video tree forms written from the decoder's description,
// kept apart from the encoder's code so that a round trip checks one against the
// other: serialised byte trees and big trees, their codes, and the value cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::test {

// Stream bit i is bit (i mod 8) of byte (i / 8). Reading past the end throws.
class BitSource {
 public:
  explicit BitSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint32_t Bit();
  uint32_t Bits(uint32_t count);  // least significant bit first
  size_t position() const { return position_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// Nodes in pre-order; a leaf's children are -1.
struct TreeNode {
  int left = -1;
  int right = -1;
  uint32_t value = 0;
  int cache_slot = -1;  // big trees: the escape this leaf stands for
  bool IsLeaf() const { return left < 0; }
};

class ByteTree {
 public:
  // Reads a tree and its closing 0 bit; throws when the form is broken or the tree
  // has more nodes than the reader's 512-entry scratch area holds.
  static ByteTree Read(BitSource &bits);
  uint8_t Decode(BitSource &bits) const;
  size_t nodes() const { return nodes_.size(); }
  uint32_t MaxDepth() const;

 private:
  std::vector<TreeNode> nodes_;
};

class BigTree {
 public:
  // Reads a big tree from its present bit on.
  static BigTree Read(BitSource &bits);

  bool present() const { return present_; }
  // Bytes of node storage the reader needs for this tree: 4 per node and 3 slots.
  size_t NodeStorage() const { return 4 * (nodes_.size() + 3); }
  const std::array<uint32_t, 3> &escapes() const { return escapes_; }
  int CacheLeaves(int slot) const;
  // The largest number of leaves in an internal node's left subtree.
  uint32_t MaxLeftLeaves() const;

  void ResetCache() { cache_ = {}; }
  const std::array<uint32_t, 3> &cache() const { return cache_; }
  // Throws for an absent tree.
  uint32_t Decode(BitSource &bits);

  // Code lengths: of the ordinary leaf carrying the value, of the cache leaf of a slot
  // (-1 when there is none), and of the leaf the last Decode reached.
  int OwnLength(uint32_t value) const;
  int EscapeLength(int slot) const;
  int last_length() const { return last_length_; }

 private:
  int ReadNode(BitSource &bits, const ByteTree &low, const ByteTree &high, int depth);
  uint32_t Leaves(int node) const;

  bool present_ = false;
  std::array<uint32_t, 3> escapes_{};
  std::array<uint32_t, 3> cache_{};
  std::vector<TreeNode> nodes_;
  std::vector<int> depth_;
  int last_length_ = 0;
};

}  // namespace orv::test
