// CVCopyToBuffer's conversion: placement, bottom-up buffers and cutting at the
// buffer's edges around the shared rectangle blitter.
#include "zelm/decoder/yuv_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "zelm/decoder/yuv_blit.h"

namespace zelm {

void ConvertToRgb32(const YuvPlanes &planes, uint32_t scaling_mode, uint32_t video_flags, bool with_alpha, void *dst,
                    int32_t pitch, uint32_t dst_height, uint32_t x, uint32_t y) {
  using namespace yuv;
  const bool grey = (video_flags & kGreyFlag) != 0;
  if (!dst || !planes.y || planes.y_pitch <= 0 || pitch == 0 || y >= dst_height) return;
  if (!grey && (!planes.cr || !planes.cb || planes.c_pitch <= 0)) return;
  const ModeGeometry g = GeometryOf(scaling_mode);
  const size_t stride = static_cast<size_t>(std::abs(static_cast<int64_t>(pitch)));
  const size_t columns = stride / sizeof(uint32_t);
  if (x >= columns) return;
  const size_t room_x = (columns - x) / g.width_scale;
  const size_t room_rows = dst_height - y;
  // A source row needs row_step destination rows, except that the row left alone
  // after an interlaced one may lie past the buffer's end.
  const size_t room_y = g.repeat_row ? room_rows / 2 : (room_rows + g.row_step - 1) / g.row_step;
  Rect source;
  source.width = static_cast<uint32_t>(std::min<size_t>(planes.width, room_x));
  source.height = static_cast<uint32_t>(std::min<size_t>(planes.height, room_y));
  if (source.width == 0 || source.height == 0) return;

  Planes p;
  p.y = planes.y;
  p.cr = planes.cr;
  p.cb = planes.cb;
  p.alpha = with_alpha ? planes.alpha : nullptr;  // without a plane: plain 32-bit
  p.y_pitch = static_cast<size_t>(planes.y_pitch);
  p.c_pitch = planes.c_pitch > 0 ? static_cast<size_t>(planes.c_pitch) : 0;

  uint8_t *first_row = static_cast<uint8_t *>(dst);
  if (pitch < 0) first_row += (dst_height - 1) * stride;  // the top row is the last in memory
  uint8_t *origin = first_row + static_cast<ptrdiff_t>(x) * 4 + static_cast<ptrdiff_t>(pitch) * y;
  const uint32_t flags = ((scaling_mode & 7) << kScaleModeShift) | (video_flags & (kSwapRedBlueFlag | kGreyFlag));
  Blit(p, source, origin, pitch, flags);
}

}  // namespace zelm
