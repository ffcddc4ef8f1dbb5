/*
 * Plain C++ row kernels, written once as templates for 8-, 16- and 32-bit pixels. PortableRows
 * hands out the 1x and doubling kernels as function pointers, while SmoothRow is called directly
 * and serves the smoothing mode whether or not SIMD is in use.
 */
#include <cstring>
#include <type_traits>

#include "player/blit/rows.h"

namespace orv::blit {
namespace {

// The 8-bit branch never reads the colour table, so its callers may pass null.
template <typename Pixel>
Pixel Colour(uint8_t p, const Pixel *colour) {
  if constexpr (std::is_same_v<Pixel, uint8_t>) {
    (void)colour;
    return p;
  } else {
    return colour[p];
  }
}

template <typename Pixel>
void One(const uint8_t *src, int n, Pixel *dst, const Pixel *colour) {
  if constexpr (std::is_same_v<Pixel, uint8_t>) {
    std::memcpy(dst, src, static_cast<size_t>(n));
  } else {
    for (int x = 0; x < n; ++x) dst[x] = colour[src[x]];
  }
}

template <typename Pixel>
void Doubled(const uint8_t *src, int n, Pixel *dst, const Pixel *colour) {
  for (int x = 0; x < n; ++x) {
    Pixel c = Colour(src[x], colour);
    dst[2 * x] = c;
    dst[2 * x + 1] = c;
  }
}

}  // namespace

template <typename Pixel>
RowKernels<Pixel> PortableRows() {
  return {One<Pixel>, Doubled<Pixel>};
}

template <typename Pixel>
void SmoothRow(const uint8_t *src, const uint8_t *above, int x0, int n, Pixel *top, Pixel *bottom,
               const Pixel *colour, const Pixel *mix) {
  for (int x = 0; x < n; ++x) {
    uint8_t p = src[x];
    // For x0 above 0 the first pixel reads src[-1], so src must point into a full source line and
    // not into a copy of the rectangle.
    uint8_t left = (x0 + x == 0) ? p : src[x - 1];
    uint8_t up = above[x];
    // Each source pixel becomes a 2 x 2 block: its own colour at the bottom right, mixes in the
    // other three places. With p = 7, left = 3 and up = 9 the mixes are entries 1795, 1801 and
    // 777.
    bottom[2 * x + 1] = Colour(p, colour);
    bottom[2 * x] = mix[p * 256 + left];
    top[2 * x + 1] = mix[p * 256 + up];
    top[2 * x] = mix[left * 256 + up];
  }
}

// The header only declares these templates, so each pixel type in use must be instantiated here to
// link.
template RowKernels<uint8_t> PortableRows<uint8_t>();
template RowKernels<uint16_t> PortableRows<uint16_t>();
template RowKernels<uint32_t> PortableRows<uint32_t>();
template void SmoothRow<uint8_t>(const uint8_t *, const uint8_t *, int, int, uint8_t *, uint8_t *,
                                 const uint8_t *, const uint8_t *);
template void SmoothRow<uint16_t>(const uint8_t *, const uint8_t *, int, int, uint16_t *, uint16_t *,
                                  const uint16_t *, const uint16_t *);
template void SmoothRow<uint32_t>(const uint8_t *, const uint8_t *, int, int, uint32_t *, uint32_t *,
                                  const uint32_t *, const uint32_t *);

}  // namespace orv::blit
