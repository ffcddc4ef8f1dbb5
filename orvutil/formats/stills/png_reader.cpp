// PNG pictures through the C face of libpng.
#include <algorithm>
#include <memory>

#include "orvutil/formats/stills/png_shim.h"
#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {

bool DecodePng(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  OrvPngInfo info;
  std::unique_ptr<OrvPngReader, decltype(&orv_png_close)> reader(
      orv_png_open(data.data(), data.size(), &info), &orv_png_close);
  if (!reader) {
    error = kTruncated;
    return false;
  }
  const PixelLayout layout = info.layout == ORV_PNG_INDEX8  ? PixelLayout::kIndex8
                             : info.layout == ORV_PNG_BGR24 ? PixelLayout::kBgr24
                                                            : PixelLayout::kBgra32;
  // Deflate packs at most about 1032 bytes into one, so a picture much larger than that
  // over the file's size cannot be whole; refused before anything is allocated.
  if (static_cast<uint64_t>(info.width) * info.height > static_cast<uint64_t>(data.size()) * 1032 * 8) {
    error = kTruncated;
    return false;
  }
  if (!AllocatePixels(out, info.width, info.height, layout, kMaxSide, error)) return false;
  out.bits = info.bits;
  out.has_alpha = info.has_alpha != 0;
  out.palette_entries = info.palette_entries;
  std::copy_n(info.palette, 768, out.palette.data());
  std::copy_n(info.palette_alpha, 256, out.palette_alpha.data());
  if (!orv_png_read(reader.get(), out.pixels.data(), out.pitch)) {
    error = kTruncated;
    return false;
  }
  return true;
}

}  // namespace orv::stills
