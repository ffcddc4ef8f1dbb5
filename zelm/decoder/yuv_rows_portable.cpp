// The table-driven row converter, the reference for the SIMD ones.
#include "zelm/decoder/yuv_rows.h"

#include "zelm/decoder/yuv_tables.h"

namespace zelm::yuv {
namespace {

template <bool kDouble>
void Put(uint32_t *&dst, uint32_t pixel) {
  *dst++ = pixel;
  if constexpr (kDouble) *dst++ = pixel;
}

template <bool kDouble>
void GreyRow(const RowSource &src, uint32_t x0, uint32_t count, uint32_t *dst) {
  const Tables &t = kTables;
  // A count of 0 writes nothing; the SIMD converters count on this when they have no odd first
  // column or no remainder.
  for (uint32_t x = x0; x < x0 + count; ++x) {
    const uint32_t g = t.grey[src.y[x]];
    const uint32_t a = src.alpha ? src.alpha[x] : 0u;
    Put<kDouble>(dst, (a << 24) | (g << 16) | (g << 8) | g);
  }
}

template <bool kDouble, bool kSwap>
void ColourRow(const RowSource &src, uint32_t x0, uint32_t count, uint32_t *dst) {
  const Tables &t = kTables;
  for (uint32_t x = x0; x < x0 + count; ++x) {
    const int32_t luma = t.luma[src.y[x]];
    // The index comes from the absolute column, so an odd start keeps its pairing: x0 = 5 reads
    // sample 2 once, then columns 6 and 7 share sample 3.
    const uint8_t v = src.cr[x / 2], u = src.cb[x / 2];
    uint32_t red = t.Clamp(luma + t.cr_red[v]);
    const uint32_t green = t.Clamp(luma + t.cr_green[v] + t.cb_green[u]);
    uint32_t blue = t.Clamp(luma + t.cb_blue[u]);
    // The finished channels are exchanged, not the samples, so green stays the same with or
    // without the swap.
    if constexpr (kSwap) {
      const uint32_t r = red;
      red = blue;
      blue = r;
    }
    const uint32_t a = src.alpha ? src.alpha[x] : 0u;
    Put<kDouble>(dst, (a << 24) | (red << 16) | (green << 8) | blue);
  }
}

}  // namespace

// The options become template arguments once per row, which keeps their tests out of the pixel
// loops. Grey ignores the swap because its red and blue are equal.
void ConvertRowPortable(const RowSource &src, uint32_t x0, uint32_t count, const RowOptions &o, uint32_t *dst) {
  if (o.grey) {
    o.double_width ? GreyRow<true>(src, x0, count, dst) : GreyRow<false>(src, x0, count, dst);
  } else if (o.double_width) {
    o.swap_red_blue ? ColourRow<true, true>(src, x0, count, dst) : ColourRow<true, false>(src, x0, count, dst);
  } else {
    o.swap_red_blue ? ColourRow<false, true>(src, x0, count, dst) : ColourRow<false, false>(src, x0, count, dst);
  }
}

}  // namespace zelm::yuv
