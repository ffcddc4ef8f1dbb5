// Targa pictures: 24-bit true colour, run-length coded (type 10), rows bottom-up.
// Packets never cross a row, as readers that decode row by row expect.
#include <cstring>

#include "orvutil/formats/stills/still_writer.h"
#include "orvutil/formats/stills/write_bytes.h"

namespace orv::stills {
namespace {

constexpr uint8_t kRleTrueColour = 10;
constexpr uint32_t kMaxPacketPixels = 128;
constexpr uint32_t kMaxSide = 65535;

bool Same(const uint8_t *a, const uint8_t *b) { return std::memcmp(a, b, 3) == 0; }

// Appends one row of BGR pixels as run and raw packets.
void PackRow(const uint8_t *row, uint32_t width, ByteWriter &b) {
  uint32_t x = 0;
  while (x < width) {
    uint32_t run = 1;
    while (x + run < width && run < kMaxPacketPixels && Same(row + 3 * x, row + 3 * (x + run))) ++run;
    if (run > 1) {
      b.U8(0x80 | (run - 1));
      b.Bytes(row + 3 * x, 3);
      x += run;
      continue;
    }
    // A raw packet runs until two equal pixels start a run worth taking.
    uint32_t count = 1;
    while (x + count < width && count < kMaxPacketPixels &&
           !(x + count + 1 < width && Same(row + 3 * (x + count), row + 3 * (x + count + 1))))
      ++count;
    b.U8(count - 1);
    b.Bytes(row + 3 * x, 3 * static_cast<size_t>(count));
    x += count;
  }
}

}  // namespace

bool EncodeTga(const StillPicture &picture, std::vector<uint8_t> &out) {
  const uint32_t w = picture.width, h = picture.height;
  if ((picture.bits != 8 && picture.bits != 24) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  out.clear();
  ByteWriter b(out);
  b.U8(0);  // no identification field
  b.U8(0);  // no colour map
  b.U8(kRleTrueColour);
  b.Zeros(5);  // colour map fields (first entry, length, entry size): none
  b.U16(0);    // x origin
  b.U16(0);    // y origin
  b.U16(w);
  b.U16(h);
  b.U8(24);
  b.U8(0);  // bottom-left origin, no alpha bits
  std::vector<uint8_t> expanded(picture.bits == 8 ? static_cast<size_t>(w) * 3 : 0);
  for (uint32_t y = h; y-- > 0;) {
    const uint8_t *row = picture.Row(y);
    if (picture.bits == 8) {
      ExpandRow(picture, y, expanded.data());
      row = expanded.data();
    }
    PackRow(row, w, b);
  }
  return true;
}

}  // namespace orv::stills
