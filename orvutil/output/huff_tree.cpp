// Huffman tree construction with two queues: the leaves sorted by count and the
// merged nodes in the order they were made (their weights never decrease), so each
// merge takes the smaller front of the two without searching or moving entries.
#include "orvutil/output/huff_tree.h"

#include <algorithm>
#include <array>

namespace orv::huff {
namespace {

struct Merger {
  std::span<const HuffSymbol> symbols;
  const TreeWork &work;
  uint32_t leaves;
  uint32_t next_leaf = 0;
  uint32_t next_node = 0;
  uint32_t nodes_made = 0;

  struct Entry {
    uint32_t id;
    uint64_t weight;
    uint32_t leaf_count;
  };

  Entry Take() {
    const uint32_t n = static_cast<uint32_t>(symbols.size());
    const bool leaf_left = next_leaf < leaves;
    const bool node_left = next_node < nodes_made;
    if (leaf_left &&
        (!node_left || symbols[work.leaf_order[next_leaf]].code <= work.node_weight[next_node])) {
      const uint32_t s = work.leaf_order[next_leaf++];
      return {s, symbols[s].code, 1};
    }
    const uint32_t k = next_node++;
    return {n + k, work.node_weight[k], work.leaf_count[k]};
  }

  uint32_t Run() {
    const uint32_t n = static_cast<uint32_t>(symbols.size());
    while (nodes_made + 1 < leaves) {
      const Entry right = Take();
      const Entry left = Take();
      const uint32_t k = nodes_made++;
      work.left[k] = left.id;
      work.right[k] = right.id;
      work.node_weight[k] = left.weight + right.weight;
      work.leaf_count[k] = left.leaf_count + right.leaf_count;
    }
    return leaves == 1 ? work.leaf_order[0] : n + nodes_made - 1;
  }
};

// Codes depth first from the root; the first bit of a code is the branch at the root.
bool AssignCodes(std::span<HuffSymbol> symbols, const TreeWork &work, const Tree &tree) {
  struct Pending {
    uint32_t id, depth, code;
  };
  // Depth is capped, and one right child waits per level at most.
  std::array<Pending, HUFF_MAX_CODE_LENGTH + 2> stack{};
  size_t top = 0;
  stack[top++] = {tree.root, 0, 0};
  while (top > 0) {
    const Pending p = stack[--top];
    if (tree.IsLeaf(p.id)) {
      symbols[p.id] = {p.code, p.depth};
      continue;
    }
    if (p.depth + 1 > HUFF_MAX_CODE_LENGTH) return false;
    const uint32_t k = tree.Merge(p.id);
    stack[top++] = {work.right[k], p.depth + 1, p.code | (1u << p.depth)};
    stack[top++] = {work.left[k], p.depth + 1, p.code};
  }
  return true;
}

// Every internal node's left subtree lies inside the left subtree of a node on the
// root's chain of right children, so checking that chain bounds them all.
bool FitsReader(const TreeWork &work, const Tree &tree) {
  for (uint32_t id = tree.root; !tree.IsLeaf(id); id = work.right[tree.Merge(id)]) {
    const uint32_t left = work.left[tree.Merge(id)];
    const uint32_t left_leaves = tree.IsLeaf(left) ? 1 : work.leaf_count[tree.Merge(left)];
    if (left_leaves > kMaxLeftLeaves) return false;
  }
  return true;
}

}  // namespace

BuildStatus BuildCodes(std::span<HuffSymbol> symbols, const TreeWork &work, Tree &tree) noexcept {
  const uint32_t n = static_cast<uint32_t>(symbols.size());
  uint32_t leaves = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (symbols[s].code != 0) work.leaf_order[leaves++] = s;
  }
  std::sort(work.leaf_order.begin(), work.leaf_order.begin() + leaves, [&](uint32_t a, uint32_t b) {
    return symbols[a].code != symbols[b].code ? symbols[a].code < symbols[b].code : a > b;
  });

  Merger merger{symbols, work, leaves};
  tree = {n, leaves, merger.Run()};
  if (!AssignCodes(symbols, work, tree)) return BuildStatus::kTooDeep;
  if (!FitsReader(work, tree)) return BuildStatus::kTooWide;
  return BuildStatus::kBuilt;
}

}  // namespace orv::huff
