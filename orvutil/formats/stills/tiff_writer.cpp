// TIFF pictures through libtiff, into memory: LZW-coded strips, 8-bit pictures with a
// colour map, 24-bit ones as RGB. libtiff's messages stay with this writer.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "orvutil/formats/stills/still_writer.h"

namespace orv::stills {
namespace {

// A growable file in memory; libtiff writes the directory last and seeks back.
struct Memory {
  // Points to the vector and not to its bytes, since growing the file may move them. The vector
  // belongs to the caller of EncodeTiff.
  std::vector<uint8_t> *data;
  uint64_t at = 0;
  // Set once and never cleared, so that a failed write is still known after the file is closed.
  bool failed = false;
};

tmsize_t Read(thandle_t h, void *buffer, tmsize_t size) {
  auto *m = static_cast<Memory *>(h);
  if (size < 0 || m->at >= m->data->size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), m->data->size() - m->at);
  std::memcpy(buffer, m->data->data() + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}
// Overwrites in place and grows the vector only when the end is passed: 4 bytes at position 4 of a
// 100-byte file leave it at 100. After a seek beyond the end, the resize fills the gap with zeros.
// Exceptions are caught here because they must not travel through libtiff's C code.
tmsize_t Write(thandle_t h, void *buffer, tmsize_t size) {
  auto *m = static_cast<Memory *>(h);
  if (size < 0) return 0;
  try {
    const uint64_t end = m->at + static_cast<uint64_t>(size);
    if (end > m->data->size()) m->data->resize(end);
    if (size > 0) std::memcpy(m->data->data() + m->at, buffer, static_cast<size_t>(size));
    m->at = end;
    return size;
  } catch (...) {
    m->failed = true;
    return 0;
  }
}
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto *m = static_cast<Memory *>(h);
  const uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->data->size() : 0;
  // Unsigned wrap-around makes negative offsets work, as in a step back from SEEK_END.
  m->at = base + offset;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory *>(h)->data->size(); }
int Silent(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF *tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

// The order matters: the default strip size is worked out from the width, sample count and depth
// set before it, and the colour map's length follows from the bits per sample. The chain stops at
// the first field libtiff refuses.
bool SetFields(TIFF *tif, const StillPicture &picture) {
  const bool indexed = picture.bits == 8;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, indexed ? 1 : 3) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (ok && indexed) {
    std::array<uint16_t, 256> red, green, blue;
    for (int i = 0; i < 256; ++i) {
      // TIFF wants 16-bit colours. Multiplying by 257 repeats the byte in both halves, so 255
      // becomes 65535 and 0x12 becomes 0x1212; taking the high byte gives the original back.
      blue[i] = static_cast<uint16_t>(picture.palette[4 * i] * 257);
      green[i] = static_cast<uint16_t>(picture.palette[4 * i + 1] * 257);
      red[i] = static_cast<uint16_t>(picture.palette[4 * i + 2] * 257);
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  return ok;
}

}  // namespace

// An 8-bit picture must come with a palette of 256 four-byte entries, which is read without a null
// check. When the result is false, `out` may already hold part of a file.
bool EncodeTiff(const StillPicture &picture, std::vector<uint8_t> &out) {
  const uint32_t w = picture.width, h = picture.height;
  if ((picture.bits != 8 && picture.bits != 24) || w == 0 || h == 0) return false;
  out.clear();
  // `memory` must outlive `tif`, whose closing can still call Write; the order of declaration sees
  // to that on the early returns too.
  Memory memory{&out};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpenExt("picture", "w", &memory, Read, Write, Seek, Close, Size, nullptr, nullptr, options.get()));
  if (!tif || !SetFields(tif.get(), picture)) return false;
  // One scratch row serves the whole picture. TIFFWriteScanline takes a writable buffer while the
  // picture's rows are const, so even 8-bit rows are copied.
  std::vector<uint8_t> row(static_cast<size_t>(w) * (picture.bits / 8));
  for (uint32_t y = 0; y < h; ++y) {
    // Row() follows the sign of the pitch, so the rows go out top first, matching the orientation
    // tag, even if the source is stored bottom-up.
    const uint8_t *source = picture.Row(y);
    if (picture.bits == 8) {
      std::memcpy(row.data(), source, w);
    } else {
      for (uint32_t x = 0; x < w; ++x) {  // TIFF keeps red first
        row[3 * x] = source[3 * x + 2];
        row[3 * x + 1] = source[3 * x + 1];
        row[3 * x + 2] = source[3 * x];
      }
    }
    if (TIFFWriteScanline(tif.get(), row.data(), y, 0) < 0) return false;
  }
  if (!TIFFWriteDirectory(tif.get())) return false;
  // Closes the file before `failed` is read: TIFFClose may still write and returns nothing, so the
  // flag is the only sign of an error at that point.
  tif.reset();
  return !memory.failed;
}

}  // namespace orv::stills
