// Row kernels of the blitters. Each converts one source line; the doubled kernels
// write 2 x n pixels. The 8-bit kernels ignore the colour table.
#pragma once

#include <cstdint>

namespace orv::blit {

template <typename Pixel>
struct RowKernels {
  void (*one)(const uint8_t *src, int n, Pixel *dst, const Pixel *colour);
  void (*doubled)(const uint8_t *src, int n, Pixel *dst, const Pixel *colour);
};

template <typename Pixel>
RowKernels<Pixel> PortableRows();

// SSE2 versions; identical output.
template <typename Pixel>
RowKernels<Pixel> Sse2Rows();

// Two output lines of the smoothing blitter for source line y. `src` is line y,
// `above` line y - 1 (line y itself on the first line); x0 is the first source column,
// whose left neighbour is src[-1] unless x0 is 0.
template <typename Pixel>
void SmoothRow(const uint8_t *src, const uint8_t *above, int x0, int n, Pixel *top, Pixel *bottom,
               const Pixel *colour, const Pixel *mix);

}  // namespace orv::blit
