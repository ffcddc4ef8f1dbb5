// The rectangle walk of the conversion and the exported blitters.
#include "zelm/decoder/yuv_blit.h"

#include <atomic>
#include <cstring>

#include "zelm/decoder/yuv_rows.h"
#include "zelmdec.h"

namespace zelm::yuv {

void Blit(const Planes &planes, const Rect &source, uint8_t *dst, ptrdiff_t pitch, uint32_t flags) {
  const ModeGeometry g = GeometryOf((flags & kScaleModeMask) >> kScaleModeShift);
  const RowOptions options{(flags & kSwapRedBlueFlag) != 0, (flags & kGreyFlag) != 0, g.width_scale == 2};
  const RowConverter convert = ActiveRowConverter();
  const size_t row_bytes = static_cast<size_t>(source.width) * g.width_scale * sizeof(uint32_t);
  for (uint32_t i = 0; i < source.height; ++i) {
    if (g.even_rows_only && (i & 1)) continue;
    const size_t row = static_cast<size_t>(source.y) + i;
    RowSource src;
    src.y = planes.y + row * planes.y_pitch;
    if (!options.grey) {
      // Two luma rows share one chrominance row.
      size_t c_row = row / 2;
      if (planes.c_rows && c_row >= planes.c_rows) c_row = planes.c_rows - 1;
      src.cr = planes.cr + c_row * planes.c_pitch;
      src.cb = planes.cb + c_row * planes.c_pitch;
    }
    if (planes.alpha) src.alpha = planes.alpha + row * planes.y_pitch;
    uint8_t *out = dst + static_cast<ptrdiff_t>(i * g.row_step) * pitch;
    convert(src, source.x, source.width, options, reinterpret_cast<uint32_t *>(out));
    if (g.repeat_row) std::memcpy(out + pitch, out, row_bytes);
  }
}

namespace {

std::atomic<uint32_t> g_output_type{~0u};

// The planes as the exported blitters receive them: Y, then the first chrominance
// plane, then the second, back to back.
Planes PlanesAfter(const uint8_t *y_plane, uint32_t src_pitch, uint32_t src_height, const uint8_t *alpha) {
  Planes p;
  p.y = y_plane;
  p.y_pitch = src_pitch;
  p.c_pitch = src_pitch / 2;
  p.cr = y_plane + static_cast<size_t>(src_pitch) * src_height;
  p.c_rows = src_height / 2;
  p.cb = p.cr + p.c_pitch * p.c_rows;
  p.alpha = alpha;
  return p;
}

uint8_t *Origin(void *dst, uint32_t x, uint32_t y, int32_t pitch) {
  return static_cast<uint8_t *>(dst) + static_cast<ptrdiff_t>(x) * 4 + static_cast<ptrdiff_t>(pitch) * y;
}

}  // namespace

}  // namespace zelm::yuv

// The tables are constant, so there is nothing to build; the type is remembered so a
// repeated call stays as cheap as the first. No exported blitter uses the 16-bit types.
extern "C" ORV_API void YUV_init(uint32_t type) noexcept {
  zelm::yuv::g_output_type.store(type, std::memory_order_relaxed);
}

extern "C" ORV_API void YUV_blit_32bpp(void *dst, uint32_t x, uint32_t y, int32_t pitch, const uint8_t *y_plane,
                                       uint32_t src_x, uint32_t src_y, uint32_t width, uint32_t height,
                                       uint32_t src_pitch, uint32_t src_height, uint32_t flags) noexcept {
  if (!dst || !y_plane) return;
  using namespace zelm::yuv;
  Blit(PlanesAfter(y_plane, src_pitch, src_height, nullptr), {src_x, src_y, width, height}, Origin(dst, x, y, pitch),
       pitch, flags);
}

extern "C" ORV_API void YUV_blit_32abpp(void *dst, uint32_t x, uint32_t y, int32_t pitch, const uint8_t *y_plane,
                                        uint32_t src_x, uint32_t src_y, uint32_t width, uint32_t height,
                                        uint32_t src_pitch, uint32_t src_height, const uint8_t *alpha,
                                        uint32_t flags) noexcept {
  if (!dst || !y_plane) return;
  using namespace zelm::yuv;
  Blit(PlanesAfter(y_plane, src_pitch, src_height, alpha), {src_x, src_y, width, height}, Origin(dst, x, y, pitch),
       pitch, flags);
}
