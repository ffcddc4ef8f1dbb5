// Targa pictures: colour-mapped (8-bit indices), true colour (15/16/24/32-bit) and
// grey (8-bit), plain or run-length, with any of the four origins.
#include <algorithm>
#include <vector>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

constexpr uint32_t kHeaderBytes = 18;
// kRleFlag is a bit added to the three base types, so run-length pictures have the types 9, 10 and
// 11.
enum : uint8_t { kMapped = 1, kTrueColour = 2, kGrey = 3, kRleFlag = 8 };

// Splits a 16-bit value into three 5-bit channels, blue lowest, and ignores the top bit. Each
// channel is scaled to 0..255 with rounding: 31 becomes 255, and 16 becomes (4080 + 15) / 31 =
// 132.
void Expand16(uint16_t value, uint8_t *bgr) {
  auto five = [](uint32_t v) { return static_cast<uint8_t>((v * 255 + 15) / 31); };
  bgr[0] = five(value & 31);
  bgr[1] = five((value >> 5) & 31);
  bgr[2] = five((value >> 10) & 31);
}

}  // namespace

// Checks the header, reads the colour map, unpacks the pixels in file order and finally places
// them by origin. `error` is preset so that the bare `return false` lines report truncation; its
// text means nothing when the result is true.
bool DecodeTga(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  error = kTruncated;
  if (data.size() < kHeaderBytes) return false;
  const uint8_t id_length = data[0], map_type = data[1], type = data[2];
  const uint32_t map_first = LoadLe16(&data[3]), map_length = LoadLe16(&data[5]);
  const uint32_t map_bits = data[7];
  const uint32_t width = LoadLe16(&data[12]), height = LoadLe16(&data[14]);
  const uint32_t bits = data[16];
  const uint8_t descriptor = data[17];
  const uint8_t base = type & ~kRleFlag;
  const bool rle = (type & kRleFlag) != 0;
  const bool supported = (base == kMapped && map_type == 1 && bits == 8) ||
                         (base == kTrueColour && (bits == 15 || bits == 16 || bits == 24 || bits == 32)) ||
                         (base == kGrey && bits == 8);
  if (!supported || type > 11 || map_type > 1 ||
      (map_type == 1 && !(map_bits == 15 || map_bits == 16 || map_bits == 24 || map_bits == 32))) {
    error = "The Targa picture's kind of pixels is not supported.";
    return false;
  }
  if (width == 0 || height == 0) {
    error = kBadSize;
    return false;
  }
  // The identification field and the colour map lie between header and pixels. A map is stepped
  // over even in a true-colour picture, which makes no use of it.
  size_t at = kHeaderBytes + id_length;
  const uint32_t map_entry_bytes = (map_bits + 7) / 8;
  const size_t map_bytes = map_type == 1 ? static_cast<size_t>(map_length) * map_entry_bytes : 0;
  if (at + map_bytes > data.size()) return false;
  const uint8_t *map = &data[at];
  at += map_bytes;
  const std::span<const uint8_t> src = data.subspan(at);
  const uint32_t pixel_bytes = (bits + 7) / 8;
  // Computed in 64 bits because the sides may still be as large as 65535 here. The test below runs
  // before anything is allocated, so a tiny file cannot claim a huge picture: 8 bytes of 24-bit
  // run-length data hold two packets, at most 256 pixels.
  const uint64_t pixel_count = static_cast<uint64_t>(width) * height;
  // A packet of 1 + pixel_bytes bytes makes at most 128 pixels.
  if (rle ? pixel_count > static_cast<uint64_t>(src.size()) / (1 + pixel_bytes) * 128
          : pixel_count * pixel_bytes > src.size())
    return false;

  // 15- and 16-bit pixels come out as kBgr24, widened by Expand16, while `bits` keeps the stored
  // depth.
  const PixelLayout layout = base != kTrueColour ? PixelLayout::kIndex8
                             : bits == 32        ? PixelLayout::kBgra32
                                                 : PixelLayout::kBgr24;
  if (!AllocatePixels(out, width, height, layout, kMaxSide, error)) return false;
  error = kTruncated;
  out.bits = bits;
  // The low four bits of the descriptor count the alpha bits. When they are 0, the fourth byte is
  // still copied but not declared to be alpha.
  out.has_alpha = bits == 32 && (descriptor & 15) != 0;
  if (base == kGrey) SetGreyPalette(out, 256);
  if (base == kMapped) {
    // The map may start above index 0, and whatever would land past entry 255 is dropped. With
    // first 16 and length 16, entries 16 to 31 are filled, the lower ones stay black and
    // palette_entries becomes 32.
    for (uint32_t i = 0; i < map_length && map_first + i < 256; ++i) {
      const uint8_t *e = map + i * map_entry_bytes;
      uint8_t bgr[3];
      if (map_entry_bytes == 2) Expand16(LoadLe16(e), bgr);
      else std::copy_n(e, 3, bgr);
      uint8_t *p = &out.palette[(map_first + i) * 3];
      p[0] = bgr[2];
      p[1] = bgr[1];
      p[2] = bgr[0];
    }
    out.palette_entries = std::min<uint32_t>(256, map_first + map_length);
  }

  // Pixels in file order into a packed buffer, then placed by origin.
  std::vector<uint8_t> packed(static_cast<size_t>(pixel_count) * pixel_bytes);
  if (!rle) {
    std::copy_n(src.data(), packed.size(), packed.data());
  } else {
    size_t in = 0, made = 0;
    while (made < packed.size()) {
      if (in >= src.size()) return false;
      const uint8_t head = src[in++];
      // The low seven bits hold the count less one: 0x83 is a run of 4 pixels, 0x02 is 3 literal
      // pixels. The count is cut to the room left in `packed`, so an overlong last packet cannot
      // write past the end. `made` stays a multiple of pixel_bytes, so each packet advances by at
      // least one pixel. Packets may cross rows, as rows play no part until the placing below.
      const size_t count = std::min<size_t>((head & 127) + 1u, (packed.size() - made) / pixel_bytes);
      if (head & 128) {
        if (in + pixel_bytes > src.size()) return false;
        for (size_t i = 0; i < count; ++i, made += pixel_bytes)
          std::copy_n(&src[in], pixel_bytes, &packed[made]);
        in += pixel_bytes;
      } else {
        if (in + count * pixel_bytes > src.size()) return false;
        std::copy_n(&src[in], count * pixel_bytes, &packed[made]);
        in += count * pixel_bytes;
        made += count * pixel_bytes;
      }
    }
  }
  const bool top = (descriptor & 0x20) != 0, right_to_left = (descriptor & 0x10) != 0;
  // Differs from pixel_bytes for 15- and 16-bit pictures, which take 2 bytes in the file and 3 in
  // the output.
  const uint32_t out_bytes = out.pitch / width;
  for (uint32_t y = 0; y < height; ++y) {
    // Without the top bit the first row in the file is the bottom one, so output row 0 is taken
    // from file row height - 1.
    const uint8_t *row = &packed[static_cast<size_t>(top ? y : height - 1 - y) * width * pixel_bytes];
    uint8_t *dst = &out.pixels[static_cast<size_t>(y) * out.pitch];
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t *p = row + static_cast<size_t>(right_to_left ? width - 1 - x : x) * pixel_bytes;
      uint8_t *d = dst + static_cast<size_t>(x) * out_bytes;
      if (pixel_bytes == 2) Expand16(LoadLe16(p), d);
      else std::copy_n(p, pixel_bytes, d);
    }
  }
  return true;
}

}  // namespace orv::stills
