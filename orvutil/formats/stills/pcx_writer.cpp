// PCX pictures: version 5, one 8-bit plane, run-length coded, with the 256-entry
// palette after the marker byte 12 at the end of the file.
#include "orvutil/formats/stills/still_writer.h"
#include "orvutil/formats/stills/write_bytes.h"

namespace orv::stills {
namespace {

constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPaletteMarker = 12;
constexpr uint32_t kMaxSide = 65535;
constexpr uint32_t kDotsPerInch = 72;

}  // namespace

bool EncodePcx(const StillPicture &picture, std::vector<uint8_t> &out) {
  const uint32_t w = picture.width, h = picture.height;
  if (picture.bits != 8 || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  const uint32_t line_bytes = (w + 1) & ~1u;  // a PCX line holds an even number of bytes
  out.clear();
  ByteWriter b(out);
  b.U8(10);  // manufacturer
  b.U8(5);   // version: with a 256-colour palette
  b.U8(1);   // run-length coding
  b.U8(8);   // bits per pixel and plane
  b.U16(0);
  b.U16(0);
  b.U16(w - 1);
  b.U16(h - 1);
  b.U16(kDotsPerInch);
  b.U16(kDotsPerInch);
  b.Zeros(48);  // the 16-colour palette, unused
  b.U8(0);
  b.U8(1);  // planes
  b.U16(line_bytes);
  b.U16(1);  // colour palette
  b.Zeros(kHeaderBytes - out.size());
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t *row = picture.Row(y);
    auto at = [&](uint32_t x) -> uint8_t { return x < w ? row[x] : 0; };
    for (uint32_t x = 0; x < line_bytes;) {
      const uint8_t value = at(x);
      uint32_t run = 1;
      while (x + run < line_bytes && run < kMaxRun && at(x + run) == value) ++run;
      if (run > 1 || value >= kRunFlag) b.U8(kRunFlag | run);
      b.U8(value);
      x += run;
    }
  }
  b.U8(kPaletteMarker);
  for (int i = 0; i < 256; ++i) {
    const uint8_t *bgr0 = picture.palette + 4 * i;
    b.U8(bgr0[2]);
    b.U8(bgr0[1]);
    b.U8(bgr0[0]);
  }
  return true;
}

}  // namespace orv::stills
