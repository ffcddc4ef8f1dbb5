/* libpng behind setjmp, for writing: 8-bit pictures as palette PNG with all 256
   entries, 24-bit ones as RGB (libpng swaps our blue-first rows). */
#include "orvutil/formats/stills/png_write_shim.h"

#include <png.h>
#include <setjmp.h>

typedef struct Output {
  OrvPngSink sink;
  void *context;
} Output;

static void WriteData(png_structp png, png_bytep data, size_t length) {
  Output *o = (Output *)png_get_io_ptr(png);
  if (!o->sink(o->context, data, length)) png_error(png, "write");
}

static void Flush(png_structp png) { (void)png; }

static void Silent(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

static void Fail(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

int orv_png_write(const OrvPngPicture *picture, OrvPngSink sink, void *context) {
  Output output = {sink, context};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, Fail, Silent);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, NULL);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &output, WriteData, Flush);
  png_set_compression_level(png, picture->compression_level);
  const int palette = picture->bits == 8;
  png_set_IHDR(png, info, picture->width, picture->height, 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i].red = picture->palette[4 * i + 2];
      colours[i].green = picture->palette[4 * i + 1];
      colours[i].blue = picture->palette[4 * i];
    }
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  if (!palette) {
    png_set_bgr(png);
    /* Trying all five filters on every row costs three to four times the time of
       choosing between "sub" and "up", for a few per cent of size either way. */
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  }
  for (uint32_t y = 0; y < picture->height; ++y)
    png_write_row(png, (png_const_bytep)(picture->top_row + (ptrdiff_t)y * picture->pitch));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}
