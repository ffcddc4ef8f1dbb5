// BMP pictures: an uncompressed bottom-up bitmap of 8 bits with its 256-entry palette,
// or of 24 bits, rows padded to four bytes.
#include <cstring>

#include "orvutil/formats/stills/still_writer.h"
#include "orvutil/formats/stills/write_bytes.h"

namespace orv::stills {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPaletteBytes = 256 * 4;

}  // namespace

// Rejects other depths and oversized images before clearing out, so a false return leaves the
// caller's bytes as they were.
bool EncodeBmp(const StillPicture &picture, std::vector<uint8_t> &out) {
  if (picture.bits != 8 && picture.bits != 24) return false;
  const uint32_t w = picture.width, h = picture.height;
  // Rounds a row up to whole 32-bit words: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8 bytes.
  const uint32_t pitch = (picture.bits * w + 31) / 32 * 4;
  const uint32_t palette_bytes = picture.bits == 8 ? kPaletteBytes : 0;
  const uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + palette_bytes;
  const uint64_t image_bytes = static_cast<uint64_t>(pitch) * h;
  // The 64-bit sum is checked first, so the narrowing casts to 32 bits below lose nothing.
  if (image_bytes + offset > 0x7FFFFFFF) return false;
  out.clear();
  out.reserve(offset + static_cast<size_t>(image_bytes));
  ByteWriter b(out);
  b.Text("BM");
  b.U32(offset + static_cast<uint32_t>(image_bytes));
  b.U32(0);
  b.U32(offset);
  b.U32(kInfoHeaderBytes);
  b.U32(w);
  b.U32(h);  // positive: rows bottom-up
  b.U16(1);
  b.U16(static_cast<uint16_t>(picture.bits));
  b.U32(0);  // no compression
  b.U32(static_cast<uint32_t>(image_bytes));
  b.U32(0);
  b.U32(0);
  b.U32(picture.bits == 8 ? 256 : 0);
  b.U32(0);
  if (palette_bytes) b.Bytes(picture.palette, palette_bytes);
  const size_t start = out.size();
  // Zero filling here supplies the row padding, since the loop copies only row_bytes per row.
  out.resize(start + image_bytes, 0);
  const uint32_t row_bytes = w * picture.bits / 8;
  // Flips the rows: with h = 3, row 0 lands in slot 2, the last in the file.
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&out[start + static_cast<size_t>(h - 1 - y) * pitch], picture.Row(y), row_bytes);
  return true;
}

// The caller provides width * 3 bytes at bgr; no padding is written.
void ExpandRow(const StillPicture &picture, uint32_t y, uint8_t *bgr) {
  const uint8_t *row = picture.Row(y);
  if (picture.bits == 24) {
    std::memcpy(bgr, row, static_cast<size_t>(picture.width) * 3);
    return;
  }
  // Drops each palette entry's fourth byte: index 2 copies palette bytes 8 to 10.
  for (uint32_t x = 0; x < picture.width; ++x) std::memcpy(bgr + 3 * x, picture.palette + 4 * row[x], 3);
}

}  // namespace orv::stills
