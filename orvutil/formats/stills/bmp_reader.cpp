// Windows and OS/2 bitmaps: 1/4/8-bit indexed (plain, RLE8, RLE4), 16/24/32-bit true
// colour (plain or with bit masks), bottom-up or top-down.
#include <algorithm>
#include <bit>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

// These are the header's compression codes, and DecodeBmp refuses any code above kBitFields.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
// A run-length bitmap never expands more than this over its packed bytes; checked
// before the picture is allocated so a tiny file cannot claim a huge one.
constexpr uint64_t kMaxRleExpansion = 4096;

// One colour channel of a pixel: shift brings its lowest bit down to bit 0 and max is its largest
// value after that shift. The default red mask 0x7C00 gives shift 10 and max 31. A max of 0 marks
// a channel the bitmap does not have.
struct Mask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
};

Mask MakeMask(uint32_t mask) {
  Mask m;
  m.mask = mask;
  // An empty mask must leave here, because countr_zero(0) is 32 and shifting a 32-bit value by 32
  // is undefined.
  if (mask == 0) return m;
  m.shift = std::countr_zero(mask);
  m.max = mask >> m.shift;
  return m;
}

// Works in 64 bits because a wide mask times 255 does not fit in 32, and adding half of max before
// dividing does the rounding. A channel without a mask reads as 0, which also avoids dividing by
// zero.
uint8_t Channel(uint32_t value, const Mask &m) {
  if (m.max == 0) return 0;
  // Rounded to the nearest 8-bit level, so 5-bit 31 is 255 and 5-bit 4 is 33.
  return static_cast<uint8_t>((static_cast<uint64_t>((value & m.mask) >> m.shift) * 255u + m.max / 2) / m.max);
}

// Run-length indices into out (bottom-up rows); false on data that ends before the
// last row is reached.
bool DecodeRle(std::span<const uint8_t> src, bool four_bit, StillImage &out) {
  const uint32_t width = out.width, height = out.height;
  uint32_t x = 0, y = 0;
  size_t at = 0;
  // Here y counts rows from the bottom while out is stored top row first, hence height - 1 - y.
  // Positions outside the picture are dropped, but x still moves on so that later pixels keep
  // their place.
  auto put = [&](uint8_t index) {
    if (x < width && y < height) out.pixels[static_cast<size_t>(height - 1 - y) * out.pitch + x] = index;
    ++x;
  };
  while (y < height) {
    if (at + 2 > src.size()) return false;
    const uint8_t count = src[at], value = src[at + 1];
    at += 2;
    if (count > 0) {
      // A run that passes the right edge is cut off there and does not wrap to the next row. With
      // four_bit the two halves of value alternate, high half first: count 3 with value 0x5A
      // writes 5, 10, 5.
      for (uint32_t i = 0; i < count && x < width; ++i)
        put(four_bit ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      // An early end of bitmap counts as success, and rows not reached keep what the buffer
      // already held.
      return true;
    } else if (value == 2) {  // move right and up
      if (at + 2 > src.size()) return false;
      // The jump may land outside the picture: put drops what lies too far right, and a y at or
      // past height ends the loop with success.
      x += src[at];
      y += src[at + 1];
      at += 2;
    } else {  // literal run, padded to 16 bits
      // Two 4-bit pixels share a byte and an odd last one takes a byte of its own. Five pixels use
      // 3 bytes, and at then moves by 4 to stay on a 16-bit boundary.
      const uint32_t bytes = four_bit ? (value + 1u) / 2 : value;
      // Only the bytes that hold pixels must be present. If the pad byte is missing at the end of
      // the data, at passes the end and the next size check stops the loop.
      if (at + bytes > src.size()) return false;
      for (uint32_t i = 0; i < value; ++i)
        put(four_bit ? ((i & 1) ? src[at + i / 2] & 15 : src[at + i / 2] >> 4) : src[at + i]);
      at += (bytes + 1) & ~1u;
    }
  }
  return true;
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  // Set in advance so that each plain return false below reports a truncated file; the other
  // failures put their own text here first.
  error = kTruncated;
  // 26 bytes are the 14-byte file header plus the smallest info header of 12, so the fixed fields
  // read next are present.
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixel_offset = LoadLe32(&data[10]);
  const uint32_t header_size = LoadLe32(&data[14]);
  // The subtraction cannot wrap after the size check above, and passing this test means every
  // header field read through h lies inside data.
  if (header_size < 12 || header_size > data.size() - 14) return false;
  const uint8_t *h = &data[14];
  // Signed 64-bit values let a height of -2^31 be negated below without overflow.
  int64_t width, height;
  uint32_t bits, compression = kRgb, colours_used = 0, palette_stride = 4;
  if (header_size == 12) {  // OS/2 core header
    width = LoadLe16(h + 4);
    height = static_cast<int16_t>(LoadLe16(h + 6));
    bits = LoadLe16(h + 10);
    palette_stride = 3;
  } else {
    if (header_size < 40) return false;
    width = static_cast<int32_t>(LoadLe32(h + 4));
    height = static_cast<int32_t>(LoadLe32(h + 8));
    bits = LoadLe16(h + 14);
    compression = LoadLe32(h + 16);
    colours_used = LoadLe32(h + 32);
  }
  // A negative height means the rows are stored top first; the sign is kept here and the size made
  // positive.
  const bool top_down = height < 0;
  height = top_down ? -height : height;
  if (width <= 0 || height <= 0) {
    error = kBadSize;
    return false;
  }
  const bool rle = compression == kRle8 || compression == kRle4;
  // Each run-length code belongs to one depth and needs bottom-up rows, the order DecodeRle
  // assumes. Masks make sense only for 16 and 32 bits.
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
      (compression == kBitFields && bits != 16 && bits != 32) || compression > kBitFields ||
      (rle && top_down) ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
    error = "The bitmap's kind of pixels is not supported.";
    return false;
  }
  if (width > kMaxSideSmall || height > kMaxSideSmall) {
    error = kTooLarge;
    return false;
  }
  if (pixel_offset > data.size()) return false;
  const std::span<const uint8_t> pixels = data.subspan(pixel_offset);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  const uint64_t row_bytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // A plain bitmap must hold all its rows, which lets the row loop below index pixels without
  // further checks. A run-length one can only be held to the expansion limit, so DecodeRle checks
  // its input as it goes.
  if (rle ? static_cast<uint64_t>(width) * height > pixels.size() * kMaxRleExpansion
          : row_bytes * height > pixels.size())
    return false;

  // Palette (or bit masks) between the headers and the pixels.
  const size_t palette_at = 14 + header_size;
  // These 5-5-5 masks serve 16-bit bitmaps that bring no masks of their own.
  Mask red = MakeMask(0x7C00), green = MakeMask(0x03E0), blue = MakeMask(0x001F);
  if (bits == 32) red = MakeMask(0xFF0000), green = MakeMask(0xFF00), blue = MakeMask(0xFF);
  if (compression == kBitFields) {
    // A header of 52 bytes or more contains the masks, at file offset 54. After a 40-byte header
    // they follow directly, which is offset 54 as well.
    const size_t masks_at = header_size >= 52 ? 14 + 40 : palette_at;
    if (masks_at + 12 > data.size()) return false;
    red = MakeMask(LoadLe32(&data[masks_at]));
    green = MakeMask(LoadLe32(&data[masks_at + 4]));
    blue = MakeMask(LoadLe32(&data[masks_at + 8]));
  }
  const bool indexed = bits <= 8;
  if (!AllocatePixels(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      indexed ? PixelLayout::kIndex8 : bits == 32 && compression == kRgb
                                                           ? PixelLayout::kBgra32
                                                           : PixelLayout::kBgr24,
                      kMaxSideSmall, error))
    return false;
  // AllocatePixels was handed error and may have changed it, so the default is set again for the
  // failures that follow.
  error = kTruncated;
  out.bits = bits;
  if (indexed) {
    uint32_t entries = 1u << bits;
    if (colours_used != 0 && colours_used < entries) entries = colours_used;
    // The palette can be no longer than the gap before the pixels. With a 40-byte header and
    // pixels at 118, (118 - 54) / 4 leaves 16 entries even for an 8-bit bitmap. This also keeps
    // the reads below inside data, since pixel_offset was checked against its size.
    const size_t available = pixel_offset > palette_at ? (pixel_offset - palette_at) / palette_stride : 0;
    entries = static_cast<uint32_t>(std::min<size_t>(entries, available));
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t *e = &data[palette_at + i * palette_stride];
      // The file stores blue first and out.palette red first, so the bytes are swapped.
      out.palette[i * 3] = e[2];
      out.palette[i * 3 + 1] = e[1];
      out.palette[i * 3 + 2] = e[0];
    }
    out.palette_entries = entries;
  }
  if (rle) return DecodeRle(pixels, compression == kRle4, out);

  for (uint32_t y = 0; y < out.height; ++y) {
    // Output rows run from the top, so for a bottom-up bitmap row 0 comes from the last stored
    // row.
    const uint8_t *src = &pixels[(top_down ? y : out.height - 1 - y) * row_bytes];
    uint8_t *dst = &out.pixels[static_cast<size_t>(y) * out.pitch];
    switch (bits) {
      case 1:
      case 4:
        for (uint32_t x = 0; x < out.width; ++x) {
          const uint32_t bit = x * bits;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0, both in byte 0; at 1 bit, x = 0 shifts by 7.
          dst[x] = static_cast<uint8_t>((src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
        }
        break;
      case 8:
      // A whole output row is copied, padding included, so out.pitch must not exceed row_bytes.
      case 24: std::copy_n(src, out.pitch, dst); break;
      case 32:
        if (compression == kRgb) {
          std::copy_n(src, out.pitch, dst);
          break;
        }
        // 32-bit pixels with masks share the channel loop below and come out as 24-bit.
        [[fallthrough]];
      case 16:
        for (uint32_t x = 0; x < out.width; ++x) {
          const uint32_t value = bits == 16 ? LoadLe16(src + x * 2) : LoadLe32(src + x * 4);
          dst[x * 3] = Channel(value, blue);
          dst[x * 3 + 1] = Channel(value, green);
          dst[x * 3 + 2] = Channel(value, red);
        }
        break;
    }
  }
  return true;
}

}  // namespace orv::stills
