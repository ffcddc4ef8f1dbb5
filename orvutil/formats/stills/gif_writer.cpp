// GIF pictures through giflib: one 8-bit frame with its 256-entry global palette.
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "orvutil/formats/stills/still_writer.h"

namespace orv::stills {
namespace {

// GIF stores widths and heights in 16 bits.
constexpr uint32_t kMaxSide = 65535;

// An exception must not pass through giflib's C code, so running out of memory is turned into a
// count of 0, which giflib takes as a failed write.
int Append(GifFileType *gif, const GifByteType *data, int size) {
  try {
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    if (size > 0) out->insert(out->end(), data, data + size);
    return size;
  } catch (...) {
    return 0;
  }
}

// Closes the file on the early failure returns, where the result of closing no longer matters.
struct GifCloser {
  void operator()(GifFileType *gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
struct MapFree {
  void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

}  // namespace

bool EncodeGif(const StillPicture &picture, std::vector<uint8_t> &out) {
  const uint32_t w = picture.width, h = picture.height;
  // The palette copy below needs 256 entries, which only 8-bit pictures have here; out is
  // untouched when this refuses.
  if (picture.bits != 8 || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  out.clear();
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(256, nullptr));
  if (!map) return false;
  for (int i = 0; i < 256; ++i) {
    // picture.palette holds four bytes an entry, blue first, while giflib names its colours.
    map->Colors[i].Red = picture.palette[4 * i + 2];
    map->Colors[i].Green = picture.palette[4 * i + 1];
    map->Colors[i].Blue = picture.palette[4 * i];
  }
  int error = 0;
  // giflib keeps the address of out and appends to it through Append until the file is closed.
  GifFileType *raw = EGifOpen(&out, Append, &error);
  if (!raw) return false;
  std::unique_ptr<GifFileType, GifCloser> gif(raw);
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  // The palette goes in as the global one, so the image itself gets none (nullptr). The screen and
  // the frame have the same size, which puts the frame at 0, 0.
  if (EGifPutScreenDesc(gif.get(), iw, ih, 8, 0, map.get()) == GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, iw, ih, false, nullptr) == GIF_ERROR)
    return false;
  std::vector<GifPixelType> row(w);
  for (uint32_t y = 0; y < h; ++y) {
    // EGifPutLine takes a writable buffer, so each row is copied and the caller's picture stays
    // unchanged.
    std::memcpy(row.data(), picture.Row(y), w);
    if (EGifPutLine(gif.get(), row.data(), iw) == GIF_ERROR) return false;
  }
  // Closing writes the trailer; a failure there leaves the file without its end.
  GifFileType *done = gif.release();
  // The handle was released first, so GifCloser cannot close it a second time whatever this
  // returns.
  return EGifCloseFile(done, &error) == GIF_OK;
}

}  // namespace orv::stills
