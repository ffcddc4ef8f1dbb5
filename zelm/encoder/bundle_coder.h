// The nine bundles of one plane as the writer fills them: values appended block by
// block, cut into chunks at block-row ends (a chunk closes at the end of a row once it
// holds 512 values; what remains at the end is the last chunk), the symbols each chunk
// will send counted for the choice of code trees, and the chunks emitted in the forms
// the reader takes them.
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/bit_sink.h"
#include "zelm/encoder/orv_allocator.h"
#include "zelm/encoder/tree_choice.h"
#include "zelm/format/bitstream.h"

namespace zelm::encoder {

// A chunk closes at a row end once it holds at least this many values.
inline constexpr uint32_t kChunkCloseValues = 512;

class BundleCoder {
 public:
  // Starts a plane of the given padded width (block rows are counted by EndRow).
  void Begin(uint32_t plane_width, uint32_t block_rows);
  void Push(Bundle b, int32_t value) { values_[Index(b)].push_back(static_cast<int16_t>(value)); }
  // Closes the row: records where each bundle stands and closes chunks that are full.
  void EndRow();
  // Closes the last chunks and chooses every symbol map; false when a chunk holds more
  // values than its count field can say.
  bool Finish();

  // The plane header: every map in the reader's order.
  void WriteMaps(BitSink &out) const;
  // The chunks the reader takes at the start of block row `row`.
  void WriteRowChunks(BitSink &out, uint32_t row);

  const MapChoice &map(MapSlot slot) const { return maps_[static_cast<uint32_t>(slot)]; }

  // After the last row: the bits the bundle's chunks took (count fields included, the
  // maps not) and the values it coded, which the cost model learns from.
  uint64_t chunk_bits(Bundle b) const { return chunk_bits_[Index(b)]; }
  uint32_t value_count(Bundle b) const { return static_cast<uint32_t>(values_[Index(b)].size()); }

 private:
  struct Chunk {
    uint32_t begin, end;
  };
  static constexpr uint32_t Index(Bundle b) { return static_cast<uint32_t>(b); }

  void CountChunk(Bundle b, const Chunk &c, std::array<SymbolCounts, kMapCount> &counts, uint32_t &last_high) const;
  void WriteChunk(BitSink &out, Bundle b, const Chunk &c);

  uint32_t plane_width_ = 0;
  std::array<OrvVector<int16_t>, kBundleCount> values_;
  std::array<OrvVector<Chunk>, kBundleCount> chunks_;
  std::array<uint32_t, kBundleCount> open_begin_{};
  // Per row and bundle: the value index where the row starts.
  OrvVector<std::array<uint32_t, kBundleCount>> row_starts_;
  std::array<MapChoice, kMapCount> maps_{};
  std::array<SymbolCoder, kMapCount> coders_{};
  // Emission state.
  std::array<uint32_t, kBundleCount> next_chunk_{};
  std::array<uint32_t, kBundleCount> current_end_{};
  std::array<bool, kBundleCount> finished_{};
  std::array<bool, kBundleCount> started_{};
  uint32_t last_high_nibble_ = 0;
  std::array<uint64_t, kBundleCount> chunk_bits_{};
};

}  // namespace zelm::encoder
