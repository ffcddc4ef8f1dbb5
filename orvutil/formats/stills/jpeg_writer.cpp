// JPEG pictures through TurboJPEG, 4:4:4 (no chroma subsampling) at the quality asked.
// 8-bit pictures are expanded through their palette first.
#include <memory>

#include <turbojpeg.h>

#include "orvutil/formats/stills/still_writer.h"

namespace orv::stills {
namespace {

constexpr uint32_t kMaxJpegSide = 65500;  // the format's own limit

struct TjDeleter {
  void operator()(void *handle) const { tjDestroy(handle); }
};
struct TjFree {
  void operator()(unsigned char *buffer) const { tjFree(buffer); }
};

}  // namespace

bool EncodeJpeg(const StillPicture &picture, int quality, std::vector<uint8_t> &out) {
  const uint32_t w = picture.width, h = picture.height;
  if ((picture.bits != 8 && picture.bits != 24) || w == 0 || h == 0 || w > kMaxJpegSide || h > kMaxJpegSide)
    return false;
  std::unique_ptr<void, TjDeleter> tj(tjInitCompress());
  if (!tj) return false;
  std::vector<uint8_t> expanded;
  const uint8_t *top = picture.top_row;
  ptrdiff_t pitch = picture.pitch;
  if (picture.bits == 8) {
    expanded.resize(static_cast<size_t>(w) * 3 * h);
    for (uint32_t y = 0; y < h; ++y) ExpandRow(picture, y, &expanded[static_cast<size_t>(y) * w * 3]);
    top = expanded.data();
    pitch = static_cast<ptrdiff_t>(w) * 3;
  }
  // TurboJPEG takes rows from the lowest address; bottom-up storage starts at the last row.
  int flags = 0;
  const uint8_t *first = top;
  if (pitch < 0) {
    first = top + static_cast<ptrdiff_t>(h - 1) * pitch;
    pitch = -pitch;
    flags |= TJFLAG_BOTTOMUP;
  }
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(tj.get(), first, static_cast<int>(w), static_cast<int>(pitch), static_cast<int>(h),
                                 TJPF_BGR, &jpeg, &size, TJSAMP_444, quality, flags);
  std::unique_ptr<unsigned char, TjFree> owned(jpeg);
  if (result != 0 || !jpeg) return false;
  out.assign(jpeg, jpeg + size);
  return true;
}

}  // namespace orv::stills
