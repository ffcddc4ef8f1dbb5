/* A plain C face of libpng for writing: libpng reports errors by longjmp, so its calls
   are all made here, where no destructor can be jumped over. */
#ifndef ORV_STILLS_PNG_WRITE_SHIM_H
#define ORV_STILLS_PNG_WRITE_SHIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the next bytes of the file; 0 when they cannot be kept. */
typedef int (*OrvPngSink)(void *context, const uint8_t *data, size_t size);

typedef struct OrvPngPicture {
  uint32_t width, height;
  uint32_t bits;            /* 8: palette indices, 24: blue, green, red */
  const uint8_t *top_row;
  ptrdiff_t pitch;          /* bytes from a row to the one below */
  const uint8_t *palette;   /* 8 bits: 256 x blue, green, red, 0 */
  int compression_level;    /* zlib level 0..9 */
} OrvPngPicture;

/* 1 when the whole file went to the sink. */
int orv_png_write(const OrvPngPicture *picture, OrvPngSink sink, void *context);

#ifdef __cplusplus
}
#endif
#endif
