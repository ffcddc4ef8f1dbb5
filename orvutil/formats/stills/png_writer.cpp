// PNG pictures through libpng (see png_write_shim.c): palette PNG for 8 bits, RGB for 24.
#include "orvutil/formats/stills/png_write_shim.h"
#include "orvutil/formats/stills/still_writer.h"

namespace orv::stills {
namespace {

// zlib's level 6 costs several times level 3 for a few per cent of size on
// the pictures a conversion writes by the hundred.
constexpr int kCompressionLevel = 3;

int Append(void *context, const uint8_t *data, size_t size) {
  try {
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), data, data + size);
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace

bool EncodePng(const StillPicture &picture, std::vector<uint8_t> &out) {
  if (picture.bits != 8 && picture.bits != 24) return false;
  out.clear();
  const OrvPngPicture c{picture.width, picture.height, picture.bits, picture.top_row,
                        picture.pitch, picture.palette, kCompressionLevel};
  return orv_png_write(&c, &Append, &out) != 0;
}

}  // namespace orv::stills
