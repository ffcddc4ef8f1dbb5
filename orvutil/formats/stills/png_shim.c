/* libpng behind setjmp. Transformations: 16-bit samples scaled to 8, grey of 1, 2 or 4
   bits widened to 8, palette indices unpacked to one byte each and kept, true colour
   delivered blue first; grey with alpha becomes BGRA. */
#include "orvutil/formats/stills/png_shim.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

/* The reader borrows data and does not copy it, so the caller must keep the bytes alive until
   orv_png_close. The height is kept for building the row pointers in orv_png_read. */
struct OrvPngReader {
  png_structp png;
  png_infop info;
  const uint8_t *data;
  size_t size, at;
  uint32_t height;
};

static void ReadData(png_structp png, png_bytep out, size_t length) {
  OrvPngReader *r = (OrvPngReader *)png_get_io_ptr(png);
  /* png_error does not return, so nothing is copied past the end. The subtraction cannot wrap
     because at grows only by lengths that passed this test. */
  if (length > r->size - r->at) png_error(png, "truncated");
  if (length == 0) return;
  memcpy(out, r->data + r->at, length);
  r->at += length;
}

static void Silent(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

/* libpng requires its error handler not to return. The jump goes to the setjmp set last, which is
   why orv_png_open and orv_png_read each set their own. */
static void Fail(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

OrvPngReader *orv_png_open(const uint8_t *data, size_t size, OrvPngInfo *out) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return NULL;
  /* Zeroed memory leaves png and info null, so orv_png_close can clean up a reader that is only
     partly built. */
  OrvPngReader *r = (OrvPngReader *)calloc(1, sizeof *r);
  if (!r) return NULL;
  r->data = data;
  r->size = size;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, Fail, Silent);
  if (r->png) r->info = png_create_info_struct(r->png);
  if (!r->png || !r->info) {
    orv_png_close(r);
    return NULL;
  }
  /* Must come before the calls that can fail. Since r is not changed after this point, its value
     still holds when an error jumps back here. */
  if (setjmp(png_jmpbuf(r->png))) {
    orv_png_close(r);
    return NULL;
  }
  png_set_read_fn(r->png, r, ReadData);
  /* Sizes are checked by the caller; libpng's own limit keeps it from trying more. */
  png_set_user_limits(r->png, 16384, 16384);
  png_read_info(r->png, r->info);
  png_uint_32 width, height;
  int depth, colour, interlace;
  png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, &interlace, NULL, NULL);
  /* Filled only once the header has been read, so the caller may use out only when a reader is
     returned. */
  memset(out, 0, sizeof *out);
  /* A file may list fewer transparencies than colours; entries it leaves out stay opaque. */
  memset(out->palette_alpha, 255, sizeof out->palette_alpha);
  out->width = width;
  out->height = height;
  r->height = height;
  /* Taken before the transformations below, so it describes the file and not the delivered pixels:
     16-bit RGB gives 48. */
  out->bits = (uint32_t)depth * png_get_channels(r->png, r->info);

  if (depth == 16) png_set_scale_16(r->png);
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette;
    int entries = 0;
    if (png_get_PLTE(r->png, r->info, &palette, &entries) && entries > 0) {
      if (entries > 256) entries = 256;
      for (int i = 0; i < entries; ++i) {
        out->palette[i * 3] = palette[i].red;
        out->palette[i * 3 + 1] = palette[i].green;
        out->palette[i * 3 + 2] = palette[i].blue;
      }
      out->palette_entries = (uint32_t)entries;
    }
    png_bytep trans;
    int trans_count = 0;
    if (png_get_tRNS(r->png, r->info, &trans, &trans_count, NULL) && trans_count > 0) {
      if (trans_count > 256) trans_count = 256;
      memcpy(out->palette_alpha, trans, (size_t)trans_count);
      out->has_alpha = 1;
    }
    /* Spreads indices of 1, 2 or 4 bits to one byte each without scaling them, so they still match
       the palette. */
    png_set_packing(r->png);
    out->layout = ORV_PNG_INDEX8;
  } else if (colour == PNG_COLOR_TYPE_GRAY && !png_get_valid(r->png, r->info, PNG_INFO_tRNS)) {
    /* Samples are scaled to the full range, so the grey palette is simply i to i: a 2-bit sample
       of 2 becomes 170 and shows as grey 170. */
    png_set_expand_gray_1_2_4_to_8(r->png);
    for (int i = 0; i < 256; ++i) out->palette[i * 3] = out->palette[i * 3 + 1] = out->palette[i * 3 + 2] = (uint8_t)i;
    out->palette_entries = 256;
    out->layout = ORV_PNG_INDEX8;
  } else {
    /* Alpha comes either from a channel of its own or from a tRNS chunk, which png_set_expand
       turns into one. Grey pictures that reach this branch are widened to three colours so that
       the BGR layouts fit. */
    int alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(r->png, r->info, PNG_INFO_tRNS);
    png_set_expand(r->png);
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r->png);
    png_set_bgr(r->png);
    out->layout = alpha ? ORV_PNG_BGRA32 : ORV_PNG_BGR24;
    out->has_alpha = alpha;
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r->png);
  /* Has to follow all the transformation calls, since it fixes the row size that orv_png_read
     later compares with the pitch. */
  png_read_update_info(r->png, r->info);
  return r;
}

int orv_png_read(OrvPngReader *r, uint8_t *pixels, size_t pitch) {
  /* Allocated before setjmp and not reassigned after it, so the error branch can free it. */
  png_bytep *rows = (png_bytep *)malloc(sizeof(png_bytep) * r->height);
  if (!rows) return 0;
  if (setjmp(png_jmpbuf(r->png))) {
    free(rows);
    return 0;
  }
  /* The error jumps to the branch above, which frees rows and returns 0 before anything is written
     to pixels. */
  if (png_get_rowbytes(r->png, r->info) > pitch) png_error(r->png, "row");
  for (uint32_t y = 0; y < r->height; ++y) rows[y] = pixels + y * pitch;
  /* Goes through all passes of an interlaced picture by itself, which is why it needs the pointers
     to every row at once. */
  png_read_image(r->png, rows);
  free(rows);
  return 1;
}

void orv_png_close(OrvPngReader *r) {
  if (!r) return;
  /* Takes null for whichever part was not created; data is left to the caller. */
  png_destroy_read_struct(r->png ? &r->png : NULL, r->info ? &r->info : NULL, NULL);
  free(r);
}
