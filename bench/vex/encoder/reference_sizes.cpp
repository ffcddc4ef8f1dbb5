// GIF and PNG sizes, counted in memory.
#include "reference_sizes.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

namespace vexenc::bench {
namespace {

// Passed to giflib as its output function. It stores nothing and adds each write's length to the
// counter that UserData points at, so the size needs no file.
int CountGif(GifFileType *gif, const GifByteType *, int n) {
  *static_cast<uint64_t *>(gif->UserData) += static_cast<uint64_t>(n);
  // giflib compares this with the length it asked for; a smaller number would count as a failed
  // write.
  return n;
}

// The libpng counterpart of CountGif; the io pointer is the running total in PngBytes.
void CountPng(png_structp png, png_bytep, png_size_t n) { *static_cast<uint64_t *>(png_get_io_ptr(png)) += n; }
void FlushPng(png_structp) {}

}  // namespace

uint64_t AnimatedGifBytes(std::span<const std::vector<uint8_t>> frames, uint32_t width, uint32_t height,
                          const vexenc::Palette &palette) {
  // Must outlive the encoder, which holds its address as UserData until the close.
  uint64_t bytes = 0;
  int error = 0;
  GifFileType *gif = EGifOpen(&bytes, CountGif, &error);
  if (!gif) return 0;
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i) colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  ColorMapObject *map = GifMakeMapObject(256, colors.data());
  // Selects GIF89a, which the extension blocks below need. It has to precede the screen
  // descriptor, since the version goes out with it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map);
  const unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const unsigned char forever[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, sizeof loop, loop);
  EGifPutExtensionBlock(gif, sizeof forever, forever);
  EGifPutExtensionTrailer(gif);
  for (const auto &f : frames) {
    // The delay is in hundredths of a second, low byte first: 7 gives 0.07 s, the nearest step to
    // 1/15 s (0.0667).
    const unsigned char control[] = {0, 7, 0, 0};  // 1/15 s
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control);
    // The null colour map makes the frame use the global palette set with the screen descriptor.
    EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
    for (uint32_t y = 0; y < height; ++y) {
      EGifPutLine(gif, const_cast<GifPixelType *>(f.data() + static_cast<size_t>(y) * width), static_cast<int>(width));
    }
  }
  // Closing still writes the end of the stream, so the count is complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

uint64_t PngBytes(std::span<const std::vector<uint8_t>> frames, uint32_t width, uint32_t height,
                  const vexenc::Palette &palette) {
  uint64_t total = 0;
  std::vector<png_color> colors(256);
  for (int i = 0; i < 256; ++i) colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  for (const auto &f : frames) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The result is then 0, and what earlier frames
    // added is dropped.
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return 0;
    }
    // All frames add to the same total, so the result is the sum of complete PNG files, each with
    // its own header and palette.
    png_set_write_fn(png, &total, CountPng, FlushPng);
    png_set_compression_level(png, Z_BEST_COMPRESSION);
    png_set_compression_mem_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colors.data(), 256);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, f.data() + static_cast<size_t>(y) * width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
  }
  return total;
}

}  // namespace vexenc::bench
