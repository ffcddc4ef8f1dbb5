// Pre-order tree writing with an explicit stack (the tree is at most
// HUFF_MAX_CODE_LENGTH deep once its codes are built).
#include "orvutil/output/huff_serialise.h"

#include <array>

namespace orv::huff {
namespace {

void WriteLeafValue(Huff &h, uint32_t symbol) {
  if (h.byte_mode) {
    ORVFilePutBits(h.output, symbol, kByteValueBits);
    return;
  }
  WriteCode(*h.low_byte, symbol & 0xFF);
  WriteCode(*h.high_byte, symbol >> 8);
}

}  // namespace

void WriteTreeBody(Huff &h, const Tree &tree) noexcept {
  const TreeWork work = Work(h);
  std::array<uint32_t, HUFF_MAX_CODE_LENGTH + 2> stack{};
  size_t top = 0;
  stack[top++] = tree.root;
  while (top > 0) {
    const uint32_t id = stack[--top];
    if (tree.IsLeaf(id)) {
      ORVFilePutBits(h.output, 0, 1);
      WriteLeafValue(h, id);
      continue;
    }
    ORVFilePutBits(h.output, 1, 1);
    stack[top++] = work.right[tree.Merge(id)];
    stack[top++] = work.left[tree.Merge(id)];
  }
  ORVFilePutBits(h.output, 0, 1);
}

void WriteEscapes(Huff &h) noexcept {
  for (uint32_t e : h.escapes) ORVFilePutBits(h.output, e, kEscapeBits);
}

}  // namespace orv::huff
