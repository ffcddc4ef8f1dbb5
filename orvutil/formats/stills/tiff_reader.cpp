// TIFF pictures through libtiff, from memory, with its messages kept to this reader.
// 8-bit palette pictures in strips keep their indices; everything else (any
// compression libtiff decodes, strips or tiles, 16-bit samples) comes out as colour.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

// No compression libtiff offers packs more than a few thousand pixels into one byte.
constexpr uint64_t kMaxPixelsPerByte = 4096;

// The file as libtiff sees it through the callbacks below: borrowed bytes and a read position,
// which may lie past the end.
struct Memory {
  std::span<const uint8_t> data;
  uint64_t at = 0;
};

// Delivers fewer bytes than asked for near the end, and 0 at or past it. The position test comes
// first because the subtraction below it would otherwise wrap.
tmsize_t Read(thandle_t h, void *buffer, tmsize_t size) {
  auto *m = static_cast<Memory *>(h);
  if (size < 0 || m->at >= m->data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), m->data.size() - m->at);
  if (n > 0) std::memcpy(buffer, m->data.data() + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t Write(thandle_t, void *, tmsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto *m = static_cast<Memory *>(h);
  const uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->data.size() : 0;
  // `offset` is unsigned, so a step backwards arrives as a huge number and the sum wraps to the
  // right place: SEEK_END with -8 gives size - 8. Moving past the end is allowed; Read then
  // returns 0.
  m->at = base + offset;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory *>(h)->data.size(); }
// A non-zero result tells libtiff that the message has been dealt with, so its global handlers are
// not called as well.
int Silent(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF *tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

// Takes one of two ways: palette pictures in strips are read row by row as indices, the others go
// through libtiff's RGBA conversion. Failures without a text of their own report the preset
// kTruncated.
bool DecodeTiff(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  error = kTruncated;
  // Declared before `tif` so that it is destroyed after it: the TIFF handle keeps a pointer to
  // this object until it is closed.
  Memory memory{data};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
  // The "m" in the mode turns off memory mapping, which goes with the two null mapping callbacks;
  // all access runs through Read and Seek.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "rm", &memory, Read, Write, Seek,
                                                          Close, Size, nullptr, nullptr, options.get()));
  if (!tif) return false;
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, compression = 1;
  // A missing tag leaves the variable as it was, so a file without a width or height ends up as
  // kBadSize below.
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (width == 0 || height == 0) {
    error = kBadSize;
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = kTooLarge;
    return false;
  }
  // Bounds the work by the file size before any pixels are allocated: a 100-byte file may claim at
  // most 409600 pixels.
  if (static_cast<uint64_t>(width) * height > data.size() * kMaxPixelsPerByte) return false;
  out.compression = compression;
  // The stored depth, not the decoded one: three 16-bit samples give 48, though the output has 8
  // bits per channel.
  out.bits = static_cast<uint32_t>(bits) * samples;

  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  // 8 bits per sample guarantee 256 entries in each colour array. The arrays belong to libtiff and
  // last only while `tif` is open. Tiled pictures are left out because they cannot be read by
  // scanline.
  if (photometric == PHOTOMETRIC_PALETTE && bits == 8 && samples == 1 && !TIFFIsTiled(tif.get()) &&
      TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue)) {
    if (!AllocatePixels(out, width, height, PixelLayout::kIndex8, kMaxSide, error)) return false;
    error = kTruncated;
    for (uint32_t i = 0; i < 256; ++i) {
      // Colour map values have 16 bits; the high byte is kept, so 0xFFFF becomes 255.
      out.palette[i * 3] = static_cast<uint8_t>(red[i] >> 8);
      out.palette[i * 3 + 1] = static_cast<uint8_t>(green[i] >> 8);
      out.palette[i * 3 + 2] = static_cast<uint8_t>(blue[i] >> 8);
    }
    out.palette_entries = 256;
    // TIFFReadScanline writes a full scanline whatever the buffer holds, so its size must equal
    // the row's pitch or it would run over the end of `pixels`.
    if (TIFFScanlineSize(tif.get()) != static_cast<tmsize_t>(width)) return false;
    for (uint32_t y = 0; y < height; ++y)
      if (TIFFReadScanline(tif.get(), &out.pixels[static_cast<size_t>(y) * out.pitch], y, 0) < 0)
        return false;
    return true;
  }

  char message[1024];
  if (!TIFFRGBAImageOK(tif.get(), message)) {
    error = "The TIFF picture's kind of pixels is not supported.";
    return false;
  }
  const bool alpha = samples == 2 || samples == 4;
  std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
  // The last argument makes libtiff stop at the first error, so damaged data is refused rather
  // than returned in part. The requested orientation puts the top row first, as StillImage
  // demands.
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return false;
  if (!AllocatePixels(out, width, height, alpha ? PixelLayout::kBgra32 : PixelLayout::kBgr24, kMaxSide,
                      error))
    return false;
  out.has_alpha = alpha;
  const uint32_t bytes = alpha ? 4 : 3;
  // One index serves both buffers because neither has padding between rows: pixel 5 of a
  // three-byte picture starts at byte 15.
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t abgr = raster[i];
    uint8_t *d = &out.pixels[i * bytes];
    d[0] = static_cast<uint8_t>(TIFFGetB(abgr));
    d[1] = static_cast<uint8_t>(TIFFGetG(abgr));
    d[2] = static_cast<uint8_t>(TIFFGetR(abgr));
    if (alpha) d[3] = static_cast<uint8_t>(TIFFGetA(abgr));
  }
  return true;
}

}  // namespace orv::stills
