// Writing bundle chunks, the counterpart of a reader's chunk decoding: the count,
// then the values in fill form (one value for the whole chunk) where allowed and all
// values are equal, else one by one through the bundle's symbol map, with repeat
// symbols for runs of block types.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zelm/format/bit_writer.h"
#include "zelm/format/bitstream.h"
#include "zelm/format/symbol_map.h"

namespace zelm {

struct ChunkWriterOptions {
  bool sign_magnitude_colours = false;  // revisions f, g, h (colour 0 goes as 1 there)
  bool fill_uniform_chunks = true;      // chunks of one repeated value in fill form
  bool type_repeats = true;             // block-type runs as repeat symbols
};

// One plane's chunks. Values must fit their bundle: block types below 12 unless the
// chunk goes in fill form, offsets -15..15, colours and patterns bytes, runs 0..15, DC
// values 16-bit with steps other than -32768, and fewer than 2 to the count width.
class ChunkWriter {
 public:
  ChunkWriter(const std::array<SymbolMap, kMapCount> &maps, uint32_t plane_width, ChunkWriterOptions options)
      : maps_(maps), plane_width_(plane_width), options_(options) {}

  // The plane header: every symbol map in order.
  void WriteMaps(BitWriter &out) const;
  // False, with nothing written, when the values cannot be sent as one chunk.
  bool Write(BitWriter &out, Bundle b, std::span<const int32_t> values);

 private:
  bool Sendable(Bundle b, std::span<const int32_t> values) const;
  uint8_t ColourCode(uint8_t colour) const;
  void WriteColour(BitWriter &out, uint8_t colour);

  const std::array<SymbolMap, kMapCount> &maps_;
  uint32_t plane_width_;
  ChunkWriterOptions options_;
  uint32_t last_high_nibble_ = 0;
};

}  // namespace zelm
