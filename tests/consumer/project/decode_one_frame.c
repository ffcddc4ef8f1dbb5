/* Opens a palette-video movie from memory and decodes its first frame into memory
 * taken from the encoder library: a program of a user of the installed kit, linking
 * both libraries. Writes the frame's pixels (8-bit, top row first) to PIXELS. */
#include <orv/vexor.h>
#include <orv/zelmmake.h>

#include <stdio.h>
#include <stdlib.h>

static unsigned char *read_whole_file(const char *name, size_t *size) {
  FILE *file = fopen(name, "rb");
  unsigned char *bytes = NULL;
  long length;
  if (!file) return NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
    bytes = malloc((size_t)length);
    if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
      free(bytes);
      bytes = NULL;
    }
    *size = (size_t)length;
  }
  fclose(file);
  return bytes;
}

int main(int argc, char **argv) {
  size_t size = 0;
  unsigned char *image;
  Vex *vex;
  uint8_t *pixels;
  size_t pixel_count;
  FILE *out;
  int ok;

  if (argc != 3) {
    fprintf(stderr, "usage: decode_one_frame MOVIE PIXELS\n");
    return 2;
  }
  image = read_whole_file(argv[1], &size);
  if (!image) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  vex = VexOpen((const char *)image, VEX_OPEN_MEMORY, -1);
  if (!vex) {
    fprintf(stderr, "%s does not open as a palette-video movie\n", argv[1]);
    return 1;
  }
  pixel_count = (size_t)vex->Header.Width * vex->Header.Height;
  pixels = orvmalloc((int32_t)pixel_count);
  if (!pixels || !VexToBuffer(vex, 0, 0, (int32_t)vex->Header.Width, vex->Header.Height, pixels, 0)) {
    fprintf(stderr, "no frame buffer\n");
    return 1;
  }
  VexDecodeFrame(vex);
  out = fopen(argv[2], "wb");
  ok = out && fwrite(pixels, 1, pixel_count, out) == pixel_count;
  ok = out && fclose(out) == 0 && ok;
  printf("%s: %ux%u, %u frames, first frame decoded\n", argv[1], (unsigned)vex->Header.Width,
         (unsigned)vex->Header.Height, (unsigned)vex->Header.FrameCount);

  VexToBuffer(vex, 0, 0, 0, 0, NULL, 0);
  VexClose(vex);
  orvfree(pixels);
  free(image);
  return ok ? 0 : 1;
}
