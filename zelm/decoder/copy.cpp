// CVCopyToBuffer: the last decoded picture as 32-bit pixels.
#include "zelm/decoder/reader.h"
#include "zelm/decoder/yuv_convert.h"

namespace zelm::decoder {
namespace {

constexpr uint32_t kFormatMask = 0xFFu;
constexpr uint32_t kFormat32 = 3;
constexpr uint32_t kFormat32Alpha = 5;
// The first copy after opening or a reset asks the conversion to set itself up again.
constexpr uint32_t kCopyFirst = 0x80000000u;
constexpr uint32_t kConvertRedoSetUp = 0x40000u;

}  // namespace
}  // namespace zelm::decoder

using namespace zelm::decoder;

extern "C" ORV_API void CVCopyToBuffer(CVReader *pub, void *dst, int32_t pitch, uint32_t dst_height, uint32_t x,
                                       uint32_t y, uint32_t flags) noexcept {
  if (!pub || !dst) return;
  const Reader &r = *FromPublic(pub);
  const uint32_t format = flags & kFormatMask;
  if (format != kFormat32 && format != kFormat32Alpha) return;
  const PlaneSet &set = r.sets[r.shown];
  const zelm::YuvPlanes planes{set.y,         set.cr,           set.cb,         set.alpha, r.luma_pitch,
                               r.luma_pitch / 2, r.header.width, r.header.height};
  const uint32_t video_flags = r.pub.video_flags | (flags & kCopyFirst ? kConvertRedoSetUp : 0);
  zelm::ConvertToRgb32(planes, zelm::ScaleModeOf(video_flags), video_flags,
                       format == kFormat32Alpha && r.decode_alpha, dst, pitch, dst_height, x, y);
}
