// Bundle chunks in the forms a reader takes them.
#include "zelm/format/chunk_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace zelm {
namespace {

constexpr uint32_t Slot(MapSlot s) { return static_cast<uint32_t>(s); }

bool Uniform(std::span<const int32_t> v) {
  // A single value counts as uniform, so one-value chunks take the fill form too when it is
  // enabled.
  return std::all_of(v.begin(), v.end(), [&](int32_t x) { return x == v.front(); });
}

}  // namespace

void ChunkWriter::WriteMaps(BitWriter &out) const {
  for (const SymbolMap &map : maps_) WriteSymbolMap(out, map);
}

// Inverse of SignMagnitudeColour: 200 becomes 72, and 100 becomes 0x80 | 28 = 156. Colour 0 is
// raised to 1 because its magnitude of 128 would merge with the sign bit and read back as 128.
uint8_t ChunkWriter::ColourCode(uint8_t colour) const {
  if (!options_.sign_magnitude_colours) return colour;
  if (colour >= 128) return static_cast<uint8_t>(colour - 128);
  return static_cast<uint8_t>(0x80 | (128 - std::max<uint8_t>(colour, 1)));
}

// The previous code's high nibble picks the map for this one, and it carries over from chunk to
// chunk. One writer must therefore write a plane's colour chunks in the order they are read.
void ChunkWriter::WriteColour(BitWriter &out, uint8_t colour) {
  const uint8_t code = ColourCode(colour);
  WriteSymbol(out, maps_[Slot(MapSlot::kHighNibble0) + last_high_nibble_], code >> 4);
  WriteSymbol(out, maps_[Slot(MapSlot::kColours)], code & 15);
  last_high_nibble_ = code >> 4;
}

bool ChunkWriter::Sendable(Bundle b, std::span<const int32_t> values) const {
  // The count must fit its field: a plane 64 wide gives colours 511 + 64 x 8 = 1023, so 10 bits
  // and at most 1023 values.
  if (values.size() >= (1u << CountBits(b, plane_width_))) return false;
  const bool fill = options_.fill_uniform_chunks && Uniform(values);
  // Outside the fill form, symbols 12 to 15 mean repeats, so a type of that value would be
  // misread.
  if ((b == Bundle::kBlockTypes || b == Bundle::kSubBlockTypes) && !fill)
    return std::all_of(values.begin(), values.end(), [](int32_t v) { return v >= 0 && v < 12; });
  if (b == Bundle::kIntraDc || b == Bundle::kInterDc)
    for (size_t i = 1; i < values.size(); ++i)
      if (static_cast<int16_t>(values[i] - values[i - 1]) == INT16_MIN) return false;
  return true;
}

bool ChunkWriter::Write(BitWriter &out, Bundle b, std::span<const int32_t> values) {
  // Checked before the first bit goes out, so a refusal leaves both the output and the colour
  // context unchanged.
  if (!Sendable(b, values)) return false;
  const auto n = static_cast<uint32_t>(values.size());
  out.Put(n, CountBits(b, plane_width_));
  // Must stay the same test as in Sendable, which lets types of 12 and above through only for the
  // fill form.
  const bool fill = options_.fill_uniform_chunks && Uniform(values);
  auto magnitude_and_sign = [&](int32_t v, bool raw, const SymbolMap &map) {
    const auto m = static_cast<uint32_t>(std::abs(v));
    raw ? out.Put(m, kNibbleBits) : WriteSymbol(out, map, m);
    // Zero has no sign bit; -3 goes as 3 and then a set bit.
    if (m) out.PutBit(v < 0);
  };
  switch (b) {
    case Bundle::kBlockTypes:
    case Bundle::kSubBlockTypes: {
      const SymbolMap &map = maps_[Slot(b == Bundle::kBlockTypes ? MapSlot::kBlockTypes : MapSlot::kSubBlockTypes)];
      out.PutBit(fill);
      if (fill) {
        out.Put(static_cast<uint32_t>(values[0]), kNibbleBits);
        break;
      }
      // Starting from 0 lets a chunk that opens with zeros begin with a repeat symbol.
      int32_t previous = 0;
      for (uint32_t i = 0; i < n;) {
        uint32_t same = 0;
        while (i + same < n && values[i + same] == previous) ++same;
        // The largest repeat that fits is taken each time: 20 more of the previous value go as
        // symbol 14 (12 times) and then 13 (8 times). The minimum of 4 also guarantees that the
        // search for r stops at 1 or above.
        if (options_.type_repeats && same >= kRepeatCounts[0]) {
          uint32_t r = kRepeatCounts.size();
          while (kRepeatCounts[r - 1] > same) --r;
          WriteSymbol(out, map, kFirstRepeatSymbol + r - 1);
          i += kRepeatCounts[r - 1];
          continue;
        }
        WriteSymbol(out, map, static_cast<uint32_t>(values[i]));
        previous = values[i++];
      }
      break;
    }
    case Bundle::kColours:
      out.PutBit(fill);
      for (uint32_t i = 0; i < (fill ? 1 : n); ++i) WriteColour(out, static_cast<uint8_t>(values[i]));
      break;
    case Bundle::kPatterns:
      for (int32_t v : values) {
        // Patterns have no fill bit, and the low nibble goes first, unlike colours.
        WriteSymbol(out, maps_[Slot(MapSlot::kPatterns)], v & 15);
        WriteSymbol(out, maps_[Slot(MapSlot::kPatterns)], (v >> 4) & 15);
      }
      break;
    case Bundle::kXOffsets:
    case Bundle::kYOffsets: {
      const SymbolMap &map = maps_[Slot(b == Bundle::kXOffsets ? MapSlot::kXOffsets : MapSlot::kYOffsets)];
      out.PutBit(fill);
      for (uint32_t i = 0; i < (fill ? 1 : n); ++i) magnitude_and_sign(values[i], fill, map);
      break;
    }
    case Bundle::kIntraDc:
    case Bundle::kInterDc: {
      if (b == Bundle::kIntraDc) {
        // The first intra value has no sign bit, so it must lie in 0..2047.
        out.Put(static_cast<uint32_t>(values[0]), kIntraDcBits);
      } else {
        out.Put(static_cast<uint32_t>(std::abs(values[0])), kInterDcBits);
        if (values[0]) out.PutBit(values[0] < 0);
      }
      int32_t previous = values[0];
      for (uint32_t i = 1; i < n; i += kDcGroupSize) {
        const uint32_t group = std::min(kDcGroupSize, n - i);
        uint32_t width = 0;
        // The width pass walks its own copy, since the sending pass below must start again from
        // the same previous value.
        int32_t p = previous;
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(values[i + g] - p);
          width = std::max(width, static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(d)))));
          p = values[i + g];
        }
        // The widest step sets the width for the group. Values 10, 12, 9, 9 have steps 2, -3, 0,
        // so width 2; a group without change costs only these 4 bits.
        out.Put(width, kDcDeltaWidthBits);
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(values[i + g] - previous);
          if (width) {
            out.Put(static_cast<uint32_t>(std::abs(d)), width);
            if (d) out.PutBit(d < 0);
          }
          previous = values[i + g];
        }
      }
      break;
    }
    case Bundle::kRuns:
      out.PutBit(fill);
      if (fill) {
        // The fill value goes as a plain nibble, bypassing the symbol map.
        out.Put(static_cast<uint32_t>(values[0]), kNibbleBits);
      } else {
        for (int32_t v : values) WriteSymbol(out, maps_[Slot(MapSlot::kRuns)], static_cast<uint32_t>(v));
      }
      break;
  }
  return true;
}

}  // namespace zelm
