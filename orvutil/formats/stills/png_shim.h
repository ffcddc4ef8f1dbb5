/* A plain C face of libpng: its error handling jumps (longjmp), so every libpng call is
   made from C functions here and nothing with a destructor is ever jumped over. */
#ifndef ORV_STILLS_PNG_SHIM_H
#define ORV_STILLS_PNG_SHIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ORV_PNG_INDEX8 = 0, ORV_PNG_BGR24 = 1, ORV_PNG_BGRA32 = 2 };

typedef struct OrvPngInfo {
  uint32_t width, height;
  uint32_t bits;   /* bits per pixel as stored */
  int layout;      /* ORV_PNG_* of the rows orv_png_read delivers */
  uint32_t palette_entries;
  uint8_t palette[768];
  uint8_t palette_alpha[256];
  int has_alpha;
} OrvPngInfo;

typedef struct OrvPngReader OrvPngReader;

/* Reads the header; null when the data is not a readable PNG. `data` must outlive the
   reader. */
OrvPngReader *orv_png_open(const uint8_t *data, size_t size, OrvPngInfo *info);
/* Decodes every row into `pixels` (height rows of `pitch` bytes); 0 on damaged data. */
int orv_png_read(OrvPngReader *reader, uint8_t *pixels, size_t pitch);
void orv_png_close(OrvPngReader *reader);

#ifdef __cplusplus
}
#endif
#endif
