// Writing built trees in the serialised forms the palette-video reader takes.
#pragma once

#include "orvutil/output/huff_record.h"
#include "orvutil/output/huff_tree.h"

namespace orv::huff {

// Writes the nodes in pre-order (internal node: bit 1, then its left and right
// subtrees; leaf: bit 0 and its value) and the closing 0 bit. A byte encoder writes
// a leaf's value as 8 bits; a 16-bit encoder codes its low byte and then its high byte
// with its byte encoders, whose codes must be built already.
void WriteTreeBody(Huff &h, const Tree &tree) noexcept;

// Writes the three escape values, 16 bits each.
void WriteEscapes(Huff &h) noexcept;

}  // namespace orv::huff
