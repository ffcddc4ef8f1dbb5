// Counting and coding values. A 16-bit encoder keeps the three last values exactly as
// the decoder keeps its value cache, so an escape code names the same value on both
// sides.
#include <algorithm>
#include <cstring>

#include "orvutil/output/huff_record.h"

namespace orv::huff {
namespace {

// The first slot holding the value, or kCacheSlots.
uint32_t FindInCache(const Huff &h, uint32_t value) {
  for (uint32_t i = 0; i < kCacheSlots; ++i) {
    if (h.last[i] == value) return i;
  }
  return kCacheSlots;
}

// A value equal to slot 0 changes nothing; any other value pushes the slots down.
void UpdateCache(Huff &h, uint32_t value) {
  if (h.last[0] == value) return;
  h.last[2] = h.last[1];
  h.last[1] = h.last[0];
  h.last[0] = value;
}

// An escape the tree build left out, or that repeats an earlier escape value, has no
// leaf of its own.
bool EscapeUsable(const Huff &h, uint32_t slot) {
  const uint32_t e = h.escapes[slot] & SymbolMask(h);
  for (uint32_t j = 0; j < slot; ++j) {
    if ((h.escapes[j] & SymbolMask(h)) == e) return false;
  }
  return h.symbols[e].length <= HUFF_MAX_CODE_LENGTH;
}

}  // namespace
}  // namespace orv::huff

using namespace orv::huff;

extern "C" ORV_API void HuffInitStats(Huff *h) noexcept {
  if (!h) return;
  std::memset(h->symbols, 0, SymbolCount(*h) * sizeof(HuffSymbol));
  h->has_statistics = 0;
  std::fill(std::begin(h->last), std::end(h->last), 0u);
  std::fill(std::begin(h->escapes), std::end(h->escapes), 0u);
}

extern "C" ORV_API void HuffInitLasts(Huff *h) noexcept {
  if (!h) return;
  std::fill(std::begin(h->last), std::end(h->last), 0u);
}

extern "C" ORV_API void HuffAddStat(Huff *h, uint32_t value) noexcept {
  if (!h) return;
  value &= SymbolMask(*h);
  h->has_statistics = 1;
  HuffSymbol &s = h->symbols[value];
  if (h->byte_mode) {
    ++s.code;
    return;
  }
  const uint32_t slot = FindInCache(*h, value);
  if (slot < kCacheSlots) {
    ++h->escapes[slot];
    s.code = std::max(s.code, 1u);
  } else {
    ++s.code;
  }
  UpdateCache(*h, value);
}

extern "C" ORV_API void HuffEncode(Huff *h, uint32_t value) noexcept {
  if (!h) return;
  value &= SymbolMask(*h);
  uint32_t symbol = value;
  if (!h->byte_mode) {
    const uint32_t slot = FindInCache(*h, value);
    if (slot < kCacheSlots && EscapeUsable(*h, slot)) {
      const uint32_t escape = h->escapes[slot] & SymbolMask(*h);
      if (h->symbols[escape].length < h->symbols[value].length) symbol = escape;
    }
    UpdateCache(*h, value);
  }
  const uint32_t length = h->symbols[symbol].length;
  if (length > HUFF_MAX_CODE_LENGTH) return;
  ORVFilePutBits(h->output, h->symbols[symbol].code, length);
  h->bits += length;
  ++h->symbols_coded;
}
