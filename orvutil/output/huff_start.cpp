// HuffStartEncode: choosing the escapes, building the codes and writing the tree.
//
// Everything is built and checked before the first bit is written, so a build that
// fails leaves the output as it was.
#include <array>

#include "orvutil/output/huff_record.h"
#include "orvutil/output/huff_serialise.h"
#include "orvutil/output/huff_tree.h"

namespace orv::huff {
namespace {

constexpr int32_t kFailed = -1;

// Escapes are values nothing was counted for, the lowest first, so no real leaf
// carries them. An escape takes its slot's hits as its count when there are enough
// of them; otherwise it stays out of the tree. Fewer than three free values: the
// last one found is repeated, and a repeated escape never gets a leaf (the reader
// gives the leaf to the first escape it equals). No free value at all: every escape
// would turn a real value's leaf into a cache leaf, and the reader would find no
// value to mark its internal nodes with, so the tree cannot be written.
bool ChooseEscapes(Huff &h) {
  const std::span<HuffSymbol> symbols = Symbols(h);
  std::array<uint32_t, kCacheSlots> values{};
  std::array<bool, kCacheSlots> fresh{};
  uint32_t v = 0;
  for (uint32_t i = 0; i < kCacheSlots; ++i) {
    while (v < symbols.size() && symbols[v].code != 0) ++v;
    if (v < symbols.size()) {
      values[i] = v++;
      fresh[i] = true;
    } else if (i == 0) {
      return false;
    } else {
      values[i] = values[i - 1];
    }
  }
  for (uint32_t i = 0; i < kCacheSlots; ++i) {
    const uint32_t hits = h.escapes[i];
    h.escapes[i] = values[i];
    if (!fresh[i]) continue;
    if (hits >= kEscapeMinHits) {
      symbols[values[i]].code = hits;
    } else {
      symbols[values[i]].length = HUFF_UNUSED_LENGTH;
    }
  }
  return true;
}

// Each distinct 16-bit value counts once for its low byte and once for its high
// byte: the byte trees code the leaves of the big tree, not the data.
void CountBytes(Huff &h) {
  HuffInitStats(h.low_byte);
  HuffInitStats(h.high_byte);
  for (uint32_t v = 0; v < kWideSymbols; ++v) {
    if (h.symbols[v].code == 0) continue;
    ++h.low_byte->symbols[v & 0xFF].code;
    ++h.high_byte->symbols[v >> 8].code;
  }
  h.low_byte->has_statistics = 1;
  h.high_byte->has_statistics = 1;
}

bool Build(Huff &h, Tree &tree) {
  switch (BuildCodes(Symbols(h), Work(h), tree)) {
    case BuildStatus::kBuilt: return true;
    case BuildStatus::kTooDeep: h.too_deep = 1; return false;
    case BuildStatus::kTooWide: return false;
  }
  return false;
}

void StartAgain(Huff &h) {
  for (uint32_t &l : h.last) l = 0;
  h.bits = 0;
  h.symbols_coded = 0;
  h.too_deep = 0;
}

void WritePresentTree(Huff &h, const Tree &tree) {
  ORVFilePutBits(h.output, 1, 1);
  WriteTreeBody(h, tree);
}

int32_t Storage(const Tree &tree) {
  if (tree.leaves == 1) return kSingleLeafStorage;
  return kBaseTreeStorage + kStoragePerInternalNode * static_cast<int32_t>(tree.leaves - 1);
}

}  // namespace
}  // namespace orv::huff

using namespace orv::huff;

extern "C" ORV_API int32_t HuffStartEncode(Huff *h) noexcept {
  if (!h) return kFailed;
  StartAgain(*h);
  if (!h->has_statistics) {
    ORVFilePutBits(h->output, 0, 1);
    return kAbsentTreeStorage;
  }
  Tree low, high, tree;
  if (!h->byte_mode) {
    StartAgain(*h->low_byte);
    StartAgain(*h->high_byte);
    if (!ChooseEscapes(*h)) return kFailed;
    CountBytes(*h);
    if (!Build(*h->low_byte, low) || !Build(*h->high_byte, high)) return kFailed;
  }
  if (!Build(*h, tree)) return kFailed;

  ORVFilePutBits(h->output, 1, 1);
  if (!h->byte_mode) {
    WritePresentTree(*h->low_byte, low);
    WritePresentTree(*h->high_byte, high);
    WriteEscapes(*h);
  }
  WriteTreeBody(*h, tree);
  return Storage(tree);
}
