/*
 * Cuts the value lists of one plane into chunks and writes them as count fields, fill flags,
 * tree-coded symbols and raw bits. The order of calls is fixed: Begin empties the state, values
 * are pushed with EndRow after each block row, Finish closes what is open and chooses the maps,
 * and only then can WriteMaps and WriteRowChunks emit, the latter with rows ascending. CountChunk
 * and WriteChunk walk the values alike, so a tree is chosen from the symbols it will send; a
 * change to one form needs the same change in the other.
 */
#include "zelm/encoder/bundle_coder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace zelm::encoder {
namespace {

constexpr uint32_t Slot(MapSlot s) { return static_cast<uint32_t>(s); }

// Repeats of the previous block type are cut greedily: more than 32 copies take a
// 32-repeat, 13..32 a 12-repeat, 9..12 an 8-repeat, 5..8 a 4-repeat; 1..4 copies go as
// plain values.
struct RepeatCut {
  uint32_t more_than, symbol, copies;
};
// Ordered from long to short because TypeSymbols takes the first entry that fits. `copies` equals
// `more_than` in each entry, so a cut leaves at least one copy for the next round.
constexpr std::array<RepeatCut, 4> kRepeatCuts{{{32, 15, 32}, {12, 14, 12}, {8, 13, 8}, {4, 12, 4}}};

// The symbols of a block-type chunk sent value by value.
template <typename Emit>
void TypeSymbols(const int16_t *v, uint32_t n, Emit &&emit) {
  // Each chunk starts as if type 0 had gone before, so zeros at its front can already be sent as
  // repeats.
  int32_t previous = 0;
  for (uint32_t i = 0; i < n;) {
    // With 40 copies of the previous type, successive rounds send symbol 15 for 32 of them, symbol
    // 12 for 4 of the 8 left, then 4 plain values. `previous` stays unchanged throughout.
    uint32_t same = 0;
    while (i + same < n && v[i + same] == previous) ++same;
    const RepeatCut *cut = nullptr;
    for (const RepeatCut &c : kRepeatCuts)
      if (same > c.more_than) {
        cut = &c;
        break;
      }
    if (cut) {
      emit(cut->symbol);
      i += cut->copies;
    } else if (same > 0) {
      for (uint32_t k = 0; k < same; ++k) emit(static_cast<uint32_t>(previous));
      i += same;
    } else {
      emit(static_cast<uint32_t>(v[i]));
      previous = v[i++];
    }
  }
}

bool AllEqual(const int16_t *v, uint32_t n, int32_t value) {
  return std::all_of(v, v + n, [&](int16_t x) { return x == value; });
}

}  // namespace

void BundleCoder::Begin(uint32_t plane_width, uint32_t block_rows) {
  plane_width_ = plane_width;
  for (uint32_t b = 0; b < kBundleCount; ++b) {
    values_[b].clear();
    chunks_[b].clear();
  }
  open_begin_.fill(0);
  chunk_bits_.fill(0);
  row_starts_.clear();
  row_starts_.reserve(block_rows + 1);
  row_starts_.push_back({});
  next_chunk_.fill(0);
  current_end_.fill(0);
  finished_.fill(false);
  started_.fill(false);
  last_high_nibble_ = 0;
}

// A bundle below the closing size stays open and carries on into the next row. At 300 values a
// row, nothing closes after row 0, and row 1 closes the chunk [0, 600). The ends stored here are
// also the starts of the next row, which is why Begin puts in a row of zeros first.
void BundleCoder::EndRow() {
  std::array<uint32_t, kBundleCount> ends{};
  for (uint32_t b = 0; b < kBundleCount; ++b) {
    const auto end = static_cast<uint32_t>(values_[b].size());
    ends[b] = end;
    if (end - open_begin_[b] >= kChunkCloseValues) {
      chunks_[b].push_back({open_begin_[b], end});
      open_begin_[b] = end;
    }
  }
  row_starts_.push_back(ends);
}

bool BundleCoder::Finish() {
  std::array<SymbolCounts, kMapCount> counts{};
  // Starts at 0 like last_high_nibble_ in Begin and runs on from one colour chunk to the next, so
  // counting and writing pick the same high-nibble tree for each colour.
  uint32_t last_high = 0;
  for (uint32_t b = 0; b < kBundleCount; ++b) {
    const auto end = static_cast<uint32_t>(values_[b].size());
    if (end > open_begin_[b]) chunks_[b].push_back({open_begin_[b], end});
    open_begin_[b] = end;
    // What the count field can say and what a reader holds of one chunk. Chunks close at
    // row ends, so a row must never bring more values than a chunk takes (a concern only
    // for run blocks of many short runs).
    const auto bundle = static_cast<Bundle>(b);
    const uint32_t limit = std::min((1u << CountBits(bundle, plane_width_)) - 1,
                                    kChunkCloseValues + kBundleMultiplier[b] * BundleColumns(bundle, plane_width_));
    for (const Chunk &c : chunks_[b]) {
      // Maps and coders are left unchosen on this path, so nothing may be written after a false
      // return.
      if (c.end - c.begin > limit) return false;
      CountChunk(bundle, c, counts, last_high);
    }
  }
  for (uint32_t s = 0; s < kMapCount; ++s) {
    maps_[s] = ChooseMap(counts[s]);
    coders_[s] = SymbolCoder(maps_[s].map);
  }
  return true;
}

void BundleCoder::CountChunk(Bundle b, const Chunk &c, std::array<SymbolCounts, kMapCount> &counts,
                             uint32_t &last_high) const {
  const int16_t *v = values_[Index(b)].data() + c.begin;
  const uint32_t n = c.end - c.begin;
  switch (b) {
    case Bundle::kBlockTypes:
    case Bundle::kSubBlockTypes: {
      // A chunk of zeros is sent as a fill without any tree symbol, so counting it would skew the
      // choice of tree.
      if (AllEqual(v, n, 0)) return;
      SymbolCounts &k = counts[Slot(b == Bundle::kBlockTypes ? MapSlot::kBlockTypes : MapSlot::kSubBlockTypes)];
      TypeSymbols(v, n, [&](uint32_t s) { ++k[s]; });
      return;
    }
    case Bundle::kColours: {
      const uint32_t sent = AllEqual(v, n, v[0]) ? 1 : n;
      for (uint32_t i = 0; i < sent; ++i) {
        const uint32_t colour = static_cast<uint8_t>(v[i]);
        // The high nibble is counted in the tree picked by the high nibble of the colour before.
        // Colour 0x5A after 0x31 counts 5 in tree 3 and 10 in the shared low-nibble tree, and the
        // next colour uses tree 5.
        ++counts[Slot(MapSlot::kHighNibble0) + last_high][colour >> 4];
        ++counts[Slot(MapSlot::kColours)][colour & 15];
        last_high = colour >> 4;
      }
      return;
    }
    case Bundle::kPatterns:
      for (uint32_t i = 0; i < n; ++i) {
        ++counts[Slot(MapSlot::kPatterns)][v[i] & 15];
        ++counts[Slot(MapSlot::kPatterns)][(v[i] >> 4) & 15];
      }
      return;
    case Bundle::kXOffsets:
    case Bundle::kYOffsets:
    case Bundle::kRuns: {
      if (AllEqual(v, n, 0)) return;
      const MapSlot slot = b == Bundle::kXOffsets ? MapSlot::kXOffsets
                           : b == Bundle::kYOffsets ? MapSlot::kYOffsets
                                                    : MapSlot::kRuns;
      for (uint32_t i = 0; i < n; ++i) ++counts[Slot(slot)][static_cast<uint32_t>(std::abs(v[i])) & 15];
      return;
    }
    case Bundle::kIntraDc:
    case Bundle::kInterDc:
      // DC values go out as plain bit fields, so they have no symbols to count.
      return;
  }
}

void BundleCoder::WriteMaps(BitSink &out) const {
  for (const MapChoice &m : maps_) WriteMapChoice(out, m);
}

void BundleCoder::WriteRowChunks(BitSink &out, uint32_t row) {
  for (uint32_t b = 0; b < kBundleCount; ++b) {
    if (finished_[b]) continue;
    const uint32_t row_start = row < row_starts_.size() ? row_starts_[row][b] : static_cast<uint32_t>(values_[b].size());
    // With a first chunk of [0, 600) and 300 values a row, row 0 writes it, row 1 starts at 300
    // and is skipped, and row 2 starts at 600 and takes the next chunk.
    if (started_[b] && current_end_[b] > row_start) continue;  // the chunk read earlier still has values
    started_[b] = true;
    const auto bundle = static_cast<Bundle>(b);
    const uint64_t before = out.bit_count();
    // A count of zero ends the bundle. It is sent once, at the first row that needs a chunk when
    // none is left; finished_ then keeps the bundle silent.
    if (next_chunk_[b] == chunks_[b].size()) {
      out.Put(0, CountBits(bundle, plane_width_));
      finished_[b] = true;
      chunk_bits_[b] += out.bit_count() - before;
      continue;
    }
    const Chunk &c = chunks_[b][next_chunk_[b]++];
    current_end_[b] = c.end;
    WriteChunk(out, bundle, c);
    chunk_bits_[b] += out.bit_count() - before;
  }
}

void BundleCoder::WriteChunk(BitSink &out, Bundle b, const Chunk &c) {
  const int16_t *v = values_[Index(b)].data() + c.begin;
  const uint32_t n = c.end - c.begin;
  // Finish has already checked that n fits this field.
  out.Put(n, CountBits(b, plane_width_));
  auto magnitude_and_sign = [&](int32_t value, const SymbolCoder &coder) {
    const auto m = static_cast<uint32_t>(std::abs(value));
    coder.Put(out, m);
    // Zero has no sign bit.
    if (m) out.PutBit(value < 0);
  };
  switch (b) {
    case Bundle::kBlockTypes:
    case Bundle::kSubBlockTypes: {
      const bool fill = AllEqual(v, n, 0);
      out.PutBit(fill);
      if (fill) {
        out.Put(0, kNibbleBits);
        return;
      }
      const SymbolCoder &coder = coders_[Slot(b == Bundle::kBlockTypes ? MapSlot::kBlockTypes : MapSlot::kSubBlockTypes)];
      TypeSymbols(v, n, [&](uint32_t s) { coder.Put(out, s); });
      return;
    }
    case Bundle::kColours: {
      const bool fill = AllEqual(v, n, v[0]);
      out.PutBit(fill);
      const SymbolCoder &low = coders_[Slot(MapSlot::kColours)];
      for (uint32_t i = 0; i < (fill ? 1 : n); ++i) {
        const uint32_t colour = static_cast<uint8_t>(v[i]);
        // The tree index must advance with each colour sent, a fill's single colour included, or
        // the following colours would use trees other than those they were counted in.
        coders_[Slot(MapSlot::kHighNibble0) + last_high_nibble_].Put(out, colour >> 4);
        low.Put(out, colour & 15);
        last_high_nibble_ = colour >> 4;
      }
      return;
    }
    case Bundle::kPatterns: {
      const SymbolCoder &coder = coders_[Slot(MapSlot::kPatterns)];
      for (uint32_t i = 0; i < n; ++i) {
        coder.Put(out, v[i] & 15);
        coder.Put(out, (v[i] >> 4) & 15);
      }
      return;
    }
    case Bundle::kXOffsets:
    case Bundle::kYOffsets: {
      const bool fill = AllEqual(v, n, 0);
      out.PutBit(fill);
      if (fill) {
        out.Put(0, kNibbleBits);
        return;
      }
      const SymbolCoder &coder = coders_[Slot(b == Bundle::kXOffsets ? MapSlot::kXOffsets : MapSlot::kYOffsets)];
      for (uint32_t i = 0; i < n; ++i) magnitude_and_sign(v[i], coder);
      return;
    }
    case Bundle::kRuns: {
      const bool fill = AllEqual(v, n, 0);
      out.PutBit(fill);
      if (fill) {
        out.Put(0, kNibbleBits);
        return;
      }
      for (uint32_t i = 0; i < n; ++i) coders_[Slot(MapSlot::kRuns)].Put(out, static_cast<uint32_t>(v[i]) & 15);
      return;
    }
    case Bundle::kIntraDc:
    case Bundle::kInterDc: {
      // The first value is absolute, so a chunk's DCs do not depend on the chunk before. Intra
      // values have no sign; inter ones send a magnitude, then a sign if nonzero.
      if (b == Bundle::kIntraDc) {
        out.Put(static_cast<uint32_t>(v[0]) & 0x7FF, kIntraDcBits);
      } else {
        out.Put(static_cast<uint32_t>(std::abs(v[0])) & 0x3FF, kInterDcBits);
        if (v[0]) out.PutBit(v[0] < 0);
      }
      int32_t previous = v[0];
      for (uint32_t i = 1; i < n; i += kDcGroupSize) {
        const uint32_t group = std::min(kDcGroupSize, n - i);
        // The group shares one width, so this pass finds the widest delta before any is written.
        // After 100, the values 103, 98, 98 give deltas 3, -5 and 0; -5 needs 3 bits, so all three
        // magnitudes take 3 bits, and the zero goes without a sign.
        uint32_t width = 0;
        int32_t p = previous;
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(v[i + g] - p);
          width = std::max(width, static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(d)))));
          p = v[i + g];
        }
        out.Put(width, kDcDeltaWidthBits);
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(v[i + g] - previous);
          // Width 0 means the whole group repeats the previous value, and nothing follows the
          // width field.
          if (width) {
            out.Put(static_cast<uint32_t>(std::abs(d)), width);
            if (d) out.PutBit(d < 0);
          }
          previous = v[i + g];
        }
      }
      return;
    }
  }
}

}  // namespace zelm::encoder
