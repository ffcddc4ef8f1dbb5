/*
 * Turns rows of 32-bit pixels into full-size luma and alpha planes and half-size chroma planes,
 * extended to the padded geometry. ConvertRows handles a range of row pairs and fills each row out
 * to the right; a pair writes only its own output rows, so ranges can be converted separately.
 * PadPlanes must come after all pairs are done, because it copies the last real row of each plane
 * downwards.
 */
#include "zelm/encoder/colour_convert.h"

#include <algorithm>
#include <cstring>

namespace zelm::encoder {
namespace {

struct Rgb {
  int32_t r, g, b;
};
// Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; LumaRow takes alpha from the top
// byte.
inline Rgb RgbOf(uint32_t pixel) {
  return {static_cast<int32_t>((pixel >> 16) & 0xFF), static_cast<int32_t>((pixel >> 8) & 0xFF),
          static_cast<int32_t>(pixel & 0xFF)};
}
inline uint8_t Luma(Rgb p) {
  return static_cast<uint8_t>(((kLumaWeights[0] * p.r + kLumaWeights[1] * p.g + kLumaWeights[2] * p.b) >> kLumaShift) +
                              kLumaOffset);
}
inline uint32_t Load(const uint8_t *row, uint32_t x) {
  uint32_t v;
  // Copied rather than read through a cast pointer, as a row need not be aligned to four bytes.
  std::memcpy(&v, row + 4 * x, 4);
  return v;
}

// One pixel row: luminance and alpha for every pixel, the row extended to the padded width.
void LumaRow(const uint8_t *row, uint32_t width, uint32_t padded, uint8_t *y, uint8_t *alpha) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t p = Load(row, x);
    y[x] = Luma(RgbOf(p));
    alpha[x] = static_cast<uint8_t>(p >> 24);
  }
  // Repeats the last real pixel, so width must be at least 1 and no more than the padded width.
  std::memset(y + width, y[width - 1], padded - width);
  std::memset(alpha + width, alpha[width - 1], padded - width);
}

}  // namespace

void ConvertRows(const uint8_t *pixels, int64_t pitch, uint32_t width, uint32_t height, const PlaneGeometry &g,
                 const FramePlanes &out, uint32_t first_pair, uint32_t end_pair) {
  const uint32_t chroma_width = (width + 1) / 2;
  for (uint32_t pair = first_pair; pair < end_pair; ++pair) {
    // With an odd height the last pair uses its one row twice: for height 5, pair 2 has y0 = y1 =
    // 4.
    const uint32_t y0 = 2 * pair, y1 = std::min(y0 + 1, height - 1);
    // The offset is signed 64-bit, so a negative pitch can walk an image stored bottom row first.
    const uint8_t *top = pixels + pitch * static_cast<int64_t>(y0);
    const uint8_t *bottom = pixels + pitch * static_cast<int64_t>(y1);
    LumaRow(top, width, g.luma_width, out.y + size_t{y0} * g.luma_width, out.alpha + size_t{y0} * g.luma_width);
    if (y0 + 1 < height)
      LumaRow(bottom, width, g.luma_width, out.y + size_t{y1} * g.luma_width, out.alpha + size_t{y1} * g.luma_width);
    uint8_t *cr = out.cr + size_t{pair} * g.chroma_width;
    uint8_t *cb = out.cb + size_t{pair} * g.chroma_width;
    for (uint32_t cx = 0; cx < chroma_width; ++cx) {
      // An odd width doubles the last column in the same way, so each sum below has four terms at
      // the edges too.
      const uint32_t x0 = 2 * cx, x1 = std::min(x0 + 1, width - 1);
      const Rgb a = RgbOf(Load(top, x0)), b = RgbOf(Load(top, x1)), c = RgbOf(Load(bottom, x0)),
                d = RgbOf(Load(bottom, x1));
      const int32_t r = a.r + b.r + c.r + d.r, gr = a.g + b.g + c.g + d.g, bl = a.b + b.b + c.b + d.b;
      // Division toward zero, as the format's converters have always rounded.
      cr[cx] = static_cast<uint8_t>((kCrWeights[0] * r + kCrWeights[1] * gr + kCrWeights[2] * bl) / kChromaDivisor +
                                    kChromaOffset);
      cb[cx] = static_cast<uint8_t>((kCbWeights[0] * r + kCbWeights[1] * gr + kCbWeights[2] * bl) / kChromaDivisor +
                                    kChromaOffset);
    }
    std::memset(cr + chroma_width, cr[chroma_width - 1], g.chroma_width - chroma_width);
    std::memset(cb + chroma_width, cb[chroma_width - 1], g.chroma_width - chroma_width);
  }
}

// Chroma rows are counted with the odd one rounded up, matching the pairs ConvertRows writes:
// height 5 has 3 real chroma rows, and row 2 is the one repeated.
void PadPlanes(uint32_t height, const PlaneGeometry &g, const FramePlanes &out) {
  auto pad = [](uint8_t *plane, uint32_t w, uint32_t rows, uint32_t padded_rows) {
    for (uint32_t y = rows; y < padded_rows; ++y) std::memcpy(plane + size_t{y} * w, plane + size_t{rows - 1} * w, w);
  };
  pad(out.y, g.luma_width, height, g.luma_height);
  pad(out.alpha, g.luma_width, height, g.luma_height);
  const uint32_t chroma_height = (height + 1) / 2;
  pad(out.cr, g.chroma_width, chroma_height, g.chroma_height);
  pad(out.cb, g.chroma_width, chroma_height, g.chroma_height);
}

}  // namespace zelm::encoder
