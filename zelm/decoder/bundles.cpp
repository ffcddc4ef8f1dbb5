// Plane header and chunk reading.
#include "zelm/decoder/bundles.h"

#include <algorithm>

namespace zelm::decoder {
namespace {

// Reads a plane's values from the bit stream in chunks, one buffer for each kind of value.
// BytesFor gives the memory needed and Attach divides it among the buffers; StartPlane then reads
// the symbol maps and empties the buffers. Refill loads a new chunk into each buffer whose values
// are used up, and RowWithinChunks tells afterwards whether a row took more than its chunks held.
// The bit reader is shared by all kinds, so the order of reads is part of the format.
constexpr uint32_t kFillChunk = 1;

constexpr uint32_t Index(Bundle b) { return static_cast<uint32_t>(b); }
constexpr uint32_t Slot(MapSlot s) { return static_cast<uint32_t>(s); }

size_t RoundUp16(size_t n) { return (n + 15) & ~size_t{15}; }

// Values a bundle's buffer holds: a full chunk plus a row of reads past it.
uint32_t Slots(Bundle b, uint32_t columns) {
  return PlaneBundles::Capacity(b, columns) + kMaxValuesPerBlock * columns;
}

template <typename T>
size_t BufferBytes(Bundle b, uint32_t columns) {
  return RoundUp16(sizeof(T) * Slots(b, columns));
}

template <typename T>
void Fill(BundleBuffer<T> &b, uint32_t n, T v) {
  std::fill(b.data, b.data + n, v);
}

// A working copy of the caller's reader for the loops that store values: a byte stored
// may alias anything reached through a reference, so the reader's state would go to
// memory and back at every symbol. The caller's reader takes the copy's state at the
// end.
class LocalReader {
 public:
  // While the copy lives, the caller's reader is out of date and must not be used. The destructor
  // brings it up to date when the scope ends.
  explicit LocalReader(BitReader &in) : bits(in), in_(in) {}
  ~LocalReader() { in_ = bits; }
  LocalReader(const LocalReader &) = delete;
  LocalReader &operator=(const LocalReader &) = delete;

  BitReader bits;

 private:
  BitReader &in_;
};

}  // namespace

// Must cover the same bundles and element sizes as Attach, or the last buffers would run past the
// block. The offsets are counted as uint8_t here and attached as int8_t, which take the same
// space.
size_t PlaneBundles::BytesFor(uint32_t columns) {
  size_t total = 0;
  for (Bundle b : {Bundle::kBlockTypes, Bundle::kSubBlockTypes, Bundle::kColours, Bundle::kPatterns,
                   Bundle::kXOffsets, Bundle::kYOffsets, Bundle::kRuns})
    total += BufferBytes<uint8_t>(b, columns);
  total += BufferBytes<int16_t>(Bundle::kIntraDc, columns) + BufferBytes<int16_t>(Bundle::kInterDc, columns);
  return total;
}

// Buffers follow one another in steps of 16 bytes, so the int16_t ones are aligned as long as the
// memory is. The capacity noted is the chunk limit alone, without the extra row of slots.
// Positions are not set here: StartPlane must run before Refill.
void PlaneBundles::Attach(uint8_t *memory, uint32_t columns) {
  columns_ = columns;
  auto take = [&]<typename T>(BundleBuffer<T> &buffer, Bundle b) {
    buffer.data = reinterpret_cast<T *>(memory);
    memory += BufferBytes<T>(b, columns);
    capacity_[Index(b)] = Capacity(b, columns);
  };
  take(block_types, Bundle::kBlockTypes);
  take(sub_block_types, Bundle::kSubBlockTypes);
  take(colours, Bundle::kColours);
  take(patterns, Bundle::kPatterns);
  take(x_offsets, Bundle::kXOffsets);
  take(y_offsets, Bundle::kYOffsets);
  take(intra_dc, Bundle::kIntraDc);
  take(inter_dc, Bundle::kInterDc);
  take(runs, Bundle::kRuns);
}

// The maps are read in slot order. The high nibble that picks a colour's map starts at 0 for each
// plane but carries over from chunk to chunk within it.
bool PlaneBundles::StartPlane(BitReader &in, uint32_t plane_width, bool sign_magnitude_colours) {
  for (auto &map : maps_) map = ReadSymbolMap(in);
  for (uint32_t b = 0; b < kBundleCount; ++b) count_bits_[b] = CountBits(static_cast<Bundle>(b), plane_width);
  last_high_nibble_ = 0;
  sign_magnitude_ = sign_magnitude_colours;
  auto reset = [](auto &buffer) { buffer.pos = buffer.end = 0, buffer.finished = false; };
  reset(block_types), reset(sub_block_types), reset(colours), reset(patterns), reset(x_offsets);
  reset(y_offsets), reset(intra_dc), reset(inter_dc), reset(runs);
  return !in.Overrun();
}

bool PlaneBundles::Refill(BitReader &in) {
  // Each bundle reads a chunk when its last one is used up; a count of 0 ends it.
  auto due = [&](auto &buffer, Bundle b, uint32_t *n) {
    // A bundle with values left, or one already ended, takes no bits from the stream.
    if (buffer.finished || buffer.pos < buffer.end) return false;
    *n = in.Bits(count_bits_[Index(b)]);
    buffer.pos = 0;
    buffer.end = 0;
    // Both positions are 0 now and no further count is read in this plane, so taking even one more
    // value makes RowWithinChunks fail.
    if (*n == 0) buffer.finished = true;
    return *n != 0;
  };
  // Tested before each chunk is read, because the readers store n values without checking the
  // room.
  auto fits = [&](Bundle b, uint32_t n) { return n <= capacity_[Index(b)]; };
  uint32_t n = 0;
  bool ok = true;
  // The bundles' order here is their order in the stream. After a failure the remaining ones are
  // skipped, since their reads would start at the wrong bit.
  if (ok && due(block_types, Bundle::kBlockTypes, &n))
    ok = fits(Bundle::kBlockTypes, n) && ReadTypes(in, block_types, n, maps_[Slot(MapSlot::kBlockTypes)]);
  if (ok && due(sub_block_types, Bundle::kSubBlockTypes, &n))
    ok = fits(Bundle::kSubBlockTypes, n) &&
         ReadTypes(in, sub_block_types, n, maps_[Slot(MapSlot::kSubBlockTypes)]);
  if (ok && due(colours, Bundle::kColours, &n)) ok = fits(Bundle::kColours, n) && ReadColours(in, n);
  if (ok && due(patterns, Bundle::kPatterns, &n)) ok = fits(Bundle::kPatterns, n) && ReadPatterns(in, n);
  if (ok && due(x_offsets, Bundle::kXOffsets, &n))
    ok = fits(Bundle::kXOffsets, n) && ReadOffsets(in, x_offsets, n, maps_[Slot(MapSlot::kXOffsets)]);
  if (ok && due(y_offsets, Bundle::kYOffsets, &n))
    ok = fits(Bundle::kYOffsets, n) && ReadOffsets(in, y_offsets, n, maps_[Slot(MapSlot::kYOffsets)]);
  if (ok && due(intra_dc, Bundle::kIntraDc, &n)) ok = fits(Bundle::kIntraDc, n) && ReadDc(in, intra_dc, n, false);
  if (ok && due(inter_dc, Bundle::kInterDc, &n)) ok = fits(Bundle::kInterDc, n) && ReadDc(in, inter_dc, n, true);
  if (ok && due(runs, Bundle::kRuns, &n)) ok = fits(Bundle::kRuns, n) && ReadRuns(in, n);
  // The chunk loops do not test for the end of the data; n bounds them, and this one test covers
  // all their reads.
  return ok && !in.Overrun();
}

// Called after a row has been taken, so values need no check one by one: reads past a chunk's end
// land in the extra row of slots. Equality is fine and means the chunk is used up.
bool PlaneBundles::RowWithinChunks() const {
  return block_types.pos <= block_types.end && sub_block_types.pos <= sub_block_types.end &&
         colours.pos <= colours.end && patterns.pos <= patterns.end && x_offsets.pos <= x_offsets.end &&
         y_offsets.pos <= y_offsets.end && intra_dc.pos <= intra_dc.end && inter_dc.pos <= inter_dc.end &&
         runs.pos <= runs.end;
}

bool PlaneBundles::ReadTypes(BitReader &in, BundleBuffer<uint8_t> &b, uint32_t n, const SymbolMap &map) {
  if (in.Bit() == kFillChunk) {
    Fill<uint8_t>(b, n, static_cast<uint8_t>(in.Bits(kNibbleBits)));
  } else {
    LocalReader local(in);
    // A repeat that opens the chunk therefore writes zeros.
    uint8_t previous = 0;
    for (uint32_t i = 0; i < n;) {
      const uint32_t symbol = DecodeSymbol(local.bits, map);
      // Smaller symbols are values themselves; the others pick a repeat count and leave previous
      // as it is.
      if (symbol < kFirstRepeatSymbol) {
        previous = static_cast<uint8_t>(symbol);
        b.data[i++] = previous;
        continue;
      }
      // A repeat never runs past the chunk.
      const uint32_t repeat = std::min(kRepeatCounts[symbol - kFirstRepeatSymbol], n - i);
      // With n = 10 and i = 7, a count of 4 writes 3 values and ends the loop.
      std::fill(b.data + i, b.data + i + repeat, previous);
      i += repeat;
    }
  }
  b.end = n;
  return true;
}

uint8_t PlaneBundles::ReadColour(BitReader &in) {
  // The previous colour's high nibble chooses the map for this one. After high 3 and low 10,
  // giving 0x3A, the next high nibble is read with the fourth of these maps. The nibble is
  // remembered as read, before any sign conversion.
  const uint32_t high = DecodeSymbol(in, maps_[Slot(MapSlot::kHighNibble0) + last_high_nibble_]);
  const uint32_t low = DecodeSymbol(in, maps_[Slot(MapSlot::kColours)]);
  last_high_nibble_ = high;
  const auto c = static_cast<uint8_t>(high << 4 | low);
  return sign_magnitude_ ? SignMagnitudeColour(c) : c;
}

bool PlaneBundles::ReadColours(BitReader &in, uint32_t n) {
  if (in.Bit() == kFillChunk) {
    Fill<uint8_t>(colours, n, ReadColour(in));
  } else {
    // ReadColour's steps, with the state in locals (see LocalReader).
    LocalReader local(in);
    const SymbolMap *high_maps = &maps_[Slot(MapSlot::kHighNibble0)];
    const SymbolMap &low_map = maps_[Slot(MapSlot::kColours)];
    const bool sign_magnitude = sign_magnitude_;
    uint32_t high = last_high_nibble_;
    uint8_t *out = colours.data;
    const TreeLookup &low_lookup = kTreeLookups[low_map.tree];
    for (uint32_t i = 0; i < n; ++i) {
      // Both codes of a colour come from one look at the next bits.
      constexpr uint32_t kCodeMask = (1u << kTreeLookupBits) - 1;
      // A code takes at most kTreeLookupBits bits, so this look covers both. The first code lies
      // in the lowest bits: if it is 3 bits long, the second starts at bit 3, and only the bits of
      // the two codes are then skipped.
      const uint32_t next = local.bits.Peek(2 * kTreeLookupBits);
      const SymbolMap &high_map = high_maps[high];
      const TreeEntry h = kTreeLookups[high_map.tree][next & kCodeMask];
      const TreeEntry l = low_lookup[(next >> h.length) & kCodeMask];
      local.bits.Skip(h.length + l.length);
      high = high_map.values[h.position];
      const uint32_t low = low_map.values[l.position];
      const auto c = static_cast<uint8_t>(high << 4 | low);
      out[i] = sign_magnitude ? SignMagnitudeColour(c) : c;
    }
    // The next chunk goes on from this nibble, just as after ReadColour.
    last_high_nibble_ = high;
  }
  colours.end = n;
  return true;
}

// Unlike the other chunks of symbols, this one has no fill bit, and the low nibble comes first: 5
// then 12 gives 0xC5.
bool PlaneBundles::ReadPatterns(BitReader &in, uint32_t n) {
  const SymbolMap &map = maps_[Slot(MapSlot::kPatterns)];
  LocalReader local(in);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t low = DecodeSymbol(local.bits, map);
    const uint32_t high = DecodeSymbol(local.bits, map);
    patterns.data[i] = static_cast<uint8_t>(high << 4 | low);
  }
  patterns.end = n;
  return true;
}

bool PlaneBundles::ReadOffsets(BitReader &in, BundleBuffer<int8_t> &b, uint32_t n, const SymbolMap &map) {
  // A sign bit follows only a magnitude other than 0; reading one after a 0 would shift everything
  // behind it. Magnitude 5 and a sign bit of 1 give -5. A fill chunk has one sign for all its
  // values.
  auto signed_value = [&in](uint32_t magnitude) {
    return static_cast<int8_t>(magnitude && in.Bit() ? -static_cast<int32_t>(magnitude) : magnitude);
  };
  if (in.Bit() == kFillChunk) {
    Fill<int8_t>(b, n, signed_value(in.Bits(kNibbleBits)));
  } else {
    for (uint32_t i = 0; i < n; ++i) b.data[i] = signed_value(DecodeSymbol(in, map));
  }
  b.end = n;
  return true;
}

bool PlaneBundles::ReadDc(BitReader &in, BundleBuffer<int16_t> &b, uint32_t n, bool is_signed) {
  auto with_sign = [&in](uint32_t magnitude) {
    return magnitude && in.Bit() ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  };
  // The first value is stored whole, outside the groups. Refill passes no n of 0, so there is
  // always room for it.
  int32_t previous = is_signed ? with_sign(in.Bits(kInterDcBits)) : static_cast<int32_t>(in.Bits(kIntraDcBits));
  b.data[0] = static_cast<int16_t>(previous);
  for (uint32_t i = 1; i < n;) {
    const uint32_t group = std::min(kDcGroupSize, n - i);
    const uint32_t width = in.Bits(kDcDeltaWidthBits);
    for (uint32_t g = 0; g < group; ++g, ++i) {
      // Deltas add up across groups: from 100, deltas of 5 and -2 give 105 and 103. A width of 0
      // repeats the previous value through the group without reading more bits. The sum is cut to
      // 16 bits at each step, so the running value equals the one stored.
      if (width) previous = static_cast<int16_t>(previous + with_sign(in.Bits(width)));
      b.data[i] = static_cast<int16_t>(previous);
    }
  }
  b.end = n;
  return true;
}

bool PlaneBundles::ReadRuns(BitReader &in, uint32_t n) {
  if (in.Bit() == kFillChunk) {
    Fill<uint8_t>(runs, n, static_cast<uint8_t>(in.Bits(kNibbleBits)));
  } else {
    const SymbolMap &map = maps_[Slot(MapSlot::kRuns)];
    LocalReader local(in);
    // Each symbol is a value here; there are no repeat symbols as in ReadTypes.
    for (uint32_t i = 0; i < n; ++i) runs.data[i] = static_cast<uint8_t>(DecodeSymbol(local.bits, map));
  }
  runs.end = n;
  return true;
}

}  // namespace zelm::decoder
