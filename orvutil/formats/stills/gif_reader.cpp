// GIF pictures through giflib: the first frame only, placed on the logical screen
// (filled with the background colour), with its palette and transparent index kept.
// Later frames of an animation are not read.
#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

// LZW packs at most a few thousand pixels into one byte.
constexpr uint64_t kMaxPixelsPerByte = 4096;

// The input giflib reads from; at stays between 0 and data.size(), so the subtraction in Read
// cannot wrap.
struct Memory {
  std::span<const uint8_t> data;
  size_t at = 0;
};

int Read(GifFileType *gif, GifByteType *buffer, int size) {
  auto *m = static_cast<Memory *>(gif->UserData);
  // Hands out what is left when giflib asks for more; the short count is how giflib learns that
  // the data has ended. A negative size counts as 0.
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(size, 0)), m->data.size() - m->at);
  if (n > 0) std::memcpy(buffer, m->data.data() + m->at, n);
  m->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType *gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

void CopyPalette(const ColorMapObject *map, StillImage &out) {
  // Limited to 256 entries, the room in out.palette. A second call for a frame's own palette
  // overwrites the first entries and replaces the count and the depth.
  const int count = std::clamp(map->ColorCount, 0, 256);
  for (int i = 0; i < count; ++i) {
    out.palette[i * 3] = map->Colors[i].Red;
    out.palette[i * 3 + 1] = map->Colors[i].Green;
    out.palette[i * 3 + 2] = map->Colors[i].Blue;
  }
  out.palette_entries = static_cast<uint32_t>(count);
  out.bits = static_cast<uint32_t>(std::max(map->BitsPerPixel, 1));
}

}  // namespace

bool DecodeGif(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  error = kTruncated;
  // Declared before gif so that it is destroyed after it, because giflib keeps a pointer to it
  // until the file is closed.
  Memory memory{data};
  int open_error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&memory, Read, &open_error));
  if (!gif) return false;
  const uint32_t width = static_cast<uint32_t>(std::max(gif->SWidth, 0));
  const uint32_t height = static_cast<uint32_t>(std::max(gif->SHeight, 0));
  if (width == 0 || height == 0) {
    error = kBadSize;
    return false;
  }
  // Checked before the allocation so that a few bytes cannot ask for a huge screen.
  if (static_cast<uint64_t>(width) * height > data.size() * kMaxPixelsPerByte) return false;
  if (!AllocatePixels(out, width, height, PixelLayout::kIndex8, kMaxSide, error)) return false;
  error = kTruncated;
  if (gif->SColorMap) CopyPalette(gif->SColorMap, out);
  // Whatever the frame does not cover, or leaves transparent, keeps this background index.
  std::fill(out.pixels.begin(), out.pixels.end(), static_cast<uint8_t>(gif->SBackGroundColor));

  // A graphics control block comes before the frame it describes, so its value is held here until
  // the frame is read. The initial value is negative and so matches no pixel index.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        // block[0] is the length of the sub-block and its data starts one byte later.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      // All remaining sub-blocks must be consumed before the next record type can be read; giflib
      // reports the end with a null block.
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
    const GifImageDesc &desc = gif->Image;
    // The frame's own palette takes precedence over the global one copied earlier.
    if (desc.ColorMap) CopyPalette(desc.ColorMap, out);
    // A frame has its own size, unrelated to the screen's, so it needs its own check before the
    // line buffer is made and the rows are decoded.
    if (desc.Width <= 0 || desc.Height <= 0 ||
        static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height) >
            data.size() * kMaxPixelsPerByte)
      return false;
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced rows come in four passes.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      // An interlaced frame of 10 rows arrives as rows 0 and 8, then 4, then 2 and 6, then 1, 3,
      // 5, 7 and 9.
      const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        // Each row is decoded even if it falls outside the screen, because the compressed data can
        // only be read in order.
        if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return false;
        const int64_t y = static_cast<int64_t>(desc.Top) + row;
        if (y < 0 || y >= height) continue;
        for (int x = 0; x < desc.Width; ++x) {
          // The frame may stick out of the screen on either side, so each column is clipped
          // singly.
          const int64_t at = static_cast<int64_t>(desc.Left) + x;
          if (at >= 0 && at < width && line[x] != transparent)
            out.pixels[static_cast<size_t>(y) * out.pitch + static_cast<size_t>(at)] = line[x];
        }
      }
    }
    if (transparent >= 0 && transparent < 256) {
      out.palette_alpha[static_cast<size_t>(transparent)] = 0;
      out.has_alpha = true;
    }
    // Without a global or a frame palette CopyPalette did not run, so the depth may still be
    // unset.
    if (out.bits == 0) out.bits = 8;
    return true;
  }
}

}  // namespace orv::stills
