// JPEG pictures (baseline, progressive, grey) through TurboJPEG. CMYK and YCCK pictures
// are refused: their colours cannot be shown faithfully without a colour profile.
#include <memory>

#include <turbojpeg.h>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

// An all-flat 8x8 block still costs a few bits, so a JPEG never holds more than a few
// hundred pixels per byte; a larger claim is damage.
constexpr uint64_t kMaxPixelsPerByte = 1024;

struct TjDeleter {
  void operator()(void *handle) const { tjDestroy(handle); }
};

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  error = kTruncated;
  std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
  if (!tj || data.size() < 4) return false;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj.get(), data.data(), static_cast<unsigned long>(data.size()), &width,
                          &height, &subsampling, &colourspace) != 0)
    return false;
  if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
    error = "CMYK JPEG pictures are not supported.";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = kBadSize;
    return false;
  }
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > data.size() * kMaxPixelsPerByte)
    return false;
  const bool grey = colourspace == TJCS_GRAY;
  if (!AllocatePixels(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      grey ? PixelLayout::kIndex8 : PixelLayout::kBgr24, kMaxSide, error))
    return false;
  error = kTruncated;
  out.bits = grey ? 8 : 24;
  if (grey) SetGreyPalette(out, 256);
  int flags = TJFLAG_STOPONWARNING;
#ifdef TJFLAG_LIMITSCANS
  flags |= TJFLAG_LIMITSCANS;  // a progressive picture with endless scans is damage
#endif
  return tjDecompress2(tj.get(), data.data(), static_cast<unsigned long>(data.size()),
                       out.pixels.data(), width, static_cast<int>(out.pitch), height,
                       grey ? TJPF_GRAY : TJPF_BGR, flags) == 0;
}

}  // namespace orv::stills
