/*
 * Turns symbol counts into the cheapest pairing of code tree and symbol order, writes that choice,
 * and prepares the codes for sending symbols with it. ChooseMap ranks the symbols, builds
 * candidate maps for each tree and compares their prices in bits. MergeBits serves both pricing
 * and writing, so the merge bits counted are the bits sent. SymbolCoder inverts the chosen map to
 * look codes up by symbol. All of this relies on a map being a permutation of the symbols.
 */
#include "zelm/encoder/tree_choice.h"

#include <algorithm>
#include <numeric>

#include "zelm/format/bitstream.h"

namespace zelm::encoder {
namespace {

// The count is sent less one, so every value of its field is usable.
constexpr uint32_t kMaxListed = 1u << kListCountBits;
constexpr uint32_t kMergeDepths = 4;
constexpr uint32_t kListFormBit = 1;

using Values = std::array<uint8_t, kTreeSymbols>;

// Merge passes as the reader runs them, with each bit taken from where the wanted map
// puts the two candidates; returns the number of bits, and writes them when asked.
uint32_t MergeBits(const Values &map, uint32_t depth, BitSink *out) {
  Values place{};
  for (uint32_t i = 0; i < kTreeSymbols; ++i) place[map[i]] = static_cast<uint8_t>(i);
  Values list, merged{};
  std::iota(list.begin(), list.end(), uint8_t{0});
  uint32_t bits = 0;
  for (uint32_t pass = 0; pass <= depth; ++pass) {
    const uint32_t run = 1u << pass;
    uint32_t o = 0;
    // Bits are spent only while both runs have values left. For a first block wanted as 2, 3, 0,
    // 1, pass 0 spends one bit on each pair, pass 1 takes 2 and 3 from the right with two bits,
    // and 0 and 1 follow free.
    for (uint32_t left = 0; left < kTreeSymbols; left += 2 * run) {
      uint32_t l = left, r = left + run;
      while (l < left + run && r < left + 2 * run) {
        const bool right = place[list[r]] < place[list[l]];
        if (out) out->PutBit(right);
        ++bits;
        merged[o++] = right ? list[r++] : list[l++];
      }
      while (l < left + run) merged[o++] = list[l++];
      while (r < left + 2 * run) merged[o++] = list[r++];
    }
    list = merged;
  }
  return bits;
}

uint64_t SymbolBits(const SymbolCounts &counts, uint32_t tree, const Values &map) {
  uint64_t bits = 0;
  // Widened before the product, since a 32-bit count times a code length can overflow 32 bits.
  for (uint32_t p = 0; p < kTreeSymbols; ++p) bits += uint64_t{counts[map[p]]} * kTreeCodes[tree][p].length;
  return bits;
}

}  // namespace

MapChoice ChooseMap(const SymbolCounts &counts) {
  Values rank;
  std::iota(rank.begin(), rank.end(), uint8_t{0});
  std::stable_sort(rank.begin(), rank.end(), [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });

  MapChoice best;
  // Tree 0 is the price to beat: the form stays kIdentity unless another tree is strictly cheaper.
  best.price_bits = kNibbleBits * uint64_t{std::accumulate(counts.begin(), counts.end(), uint64_t{0})};
  for (uint32_t tree = 1; tree < kTreeCount; ++tree) {
    MapChoice tree_best;
    tree_best.price_bits = UINT64_MAX;
    for (uint32_t depth = 0; depth < kMergeDepths; ++depth) {
      // Blocks of 2^(depth+1) positions each hold their own range of values, in rank order.
      const uint32_t span = 2u << depth;
      // Merging to this depth cannot move a symbol out of its block, so each block takes its own
      // symbols, most frequent first. At depth 0, counts 3 and 9 for symbols 0 and 1 give the
      // order 1, 0.
      Values map;
      for (uint32_t b = 0; b < kTreeSymbols; b += span) {
        uint32_t at = b;
        for (const uint8_t symbol : rank)
          if (symbol >= b && symbol < b + span) map[at++] = symbol;
      }
      const uint64_t price = 1 + kMergeDepthBits + MergeBits(map, depth, nullptr) + SymbolBits(counts, tree, map);
      if (price < tree_best.price_bits) {
        tree_best.map.values = map;
        tree_best.form = MapForm::kMerge;
        tree_best.size = static_cast<uint8_t>(depth);
        tree_best.price_bits = price;
      }
    }
    for (uint32_t listed = 1; listed <= kMaxListed; ++listed) {
      Values map{};
      std::array<bool, kTreeSymbols> named{};
      for (uint32_t i = 0; i < listed; ++i) map[i] = rank[i], named[rank[i]] = true;
      // Unnamed symbols follow in ascending order, not by rank, because only the named ones are
      // sent.
      for (uint32_t v = 0, next = listed; v < kTreeSymbols; ++v)
        if (!named[v]) map[next++] = static_cast<uint8_t>(v);
      const uint64_t price = 1 + kListCountBits + kNibbleBits * listed + SymbolBits(counts, tree, map);
      if (price < tree_best.price_bits) {
        tree_best.map.values = map;
        tree_best.form = MapForm::kList;
        tree_best.size = static_cast<uint8_t>(listed);
        tree_best.price_bits = price;
      }
    }
    tree_best.map.tree = static_cast<uint8_t>(tree);
    if (tree_best.price_bits < best.price_bits) best = tree_best;
  }
  return best;
}

void WriteMapChoice(BitSink &out, const MapChoice &choice) {
  out.Put(choice.map.tree, kTreeNumberBits);
  switch (choice.form) {
    case MapForm::kIdentity:
      return;
    case MapForm::kList:
      out.PutBit(kListFormBit);
      // Three named values are sent as 2; size must be at least 1, or the subtraction wraps.
      out.Put(choice.size - 1u, kListCountBits);
      for (uint32_t i = 0; i < choice.size; ++i) out.Put(choice.map.values[i], kNibbleBits);
      return;
    case MapForm::kMerge:
      out.PutBit(0);
      out.Put(choice.size, kMergeDepthBits);
      MergeBits(choice.map.values, choice.size, &out);
      return;
  }
}

// The result is indexed by symbol: if values[0] is 5, symbol 5 gets the code of position 0.
SymbolCoder::SymbolCoder(const SymbolMap &map) {
  for (uint32_t p = 0; p < kTreeSymbols; ++p) codes[map.values[p]] = kTreeCodes[map.tree][p];
}

}  // namespace zelm::encoder
