// The nine bundles of a plane being decoded: their buffers, the symbol maps of the
// plane header, and the chunk readers that refill them at the start of each block row.
//
// Buffers hold a chunk of up to `capacity` values plus room for one row's worth of
// reads past the chunk's end, so blocks take values without a check; a row that took
// more than its chunks held is caught when the row ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zelm/format/bit_reader.h"
#include "zelm/format/bitstream.h"
#include "zelm/format/symbol_map.h"

namespace zelm::decoder {

template <typename T>
struct BundleBuffer {
  T *data = nullptr;
  uint32_t pos = 0;  // next value to take
  uint32_t end = 0;  // values in the current chunk
  bool finished = false;

  inline T Take() { return data[pos++]; }
};

class PlaneBundles {
 public:
  // Bytes of buffer for planes up to `columns` blocks wide.
  static size_t BytesFor(uint32_t columns);
  // Values one chunk of a bundle may hold.
  static uint32_t Capacity(Bundle b, uint32_t columns) {
    return 512 + kBundleMultiplier[static_cast<uint32_t>(b)] * columns;
  }

  // Takes the buffer memory (BytesFor(columns) bytes, zeroed, 16-byte aligned).
  void Attach(uint8_t *memory, uint32_t columns);

  // Starts a plane of the given padded width: reads the symbol maps. False when the
  // header runs past the packet.
  bool StartPlane(BitReader &in, uint32_t plane_width, bool sign_magnitude_colours);
  // Reads the chunks of every bundle whose chunk is used up. False on a chunk that does
  // not fit its buffer or runs past the packet.
  bool Refill(BitReader &in);
  // True when no block of the row took more values than the chunks held.
  bool RowWithinChunks() const;

  BundleBuffer<uint8_t> block_types, sub_block_types, colours, patterns, runs;
  BundleBuffer<int8_t> x_offsets, y_offsets;
  BundleBuffer<int16_t> intra_dc, inter_dc;

 private:
  bool ReadTypes(BitReader &in, BundleBuffer<uint8_t> &b, uint32_t n, const SymbolMap &map);
  bool ReadColours(BitReader &in, uint32_t n);
  bool ReadPatterns(BitReader &in, uint32_t n);
  bool ReadOffsets(BitReader &in, BundleBuffer<int8_t> &b, uint32_t n, const SymbolMap &map);
  bool ReadDc(BitReader &in, BundleBuffer<int16_t> &b, uint32_t n, bool is_signed);
  bool ReadRuns(BitReader &in, uint32_t n);
  uint8_t ReadColour(BitReader &in);

  uint32_t columns_ = 0;
  std::array<uint32_t, kBundleCount> count_bits_{};
  std::array<uint32_t, kBundleCount> capacity_{};
  std::array<SymbolMap, kMapCount> maps_{};
  uint32_t last_high_nibble_ = 0;
  bool sign_magnitude_ = false;
};

}  // namespace zelm::decoder
