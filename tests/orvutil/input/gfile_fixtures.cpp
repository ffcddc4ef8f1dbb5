/*
 * Builds picture and raw frame inputs in memory, stores them on disk and opens them with the
 * reader. WritePng and WriteRaw return bytes, WriteFile stores them, and Open passes the path and
 * options to GFileOpen with Collect as the callback. Collect appends to a single list shared
 * through Messages, so a test that counts messages has to clear it first.
 */
#include "orvutil/input/gfile_fixtures.h"

#include <png.h>

#include <cstdio>

namespace orv::test {

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void WriteText(const std::string &path, const std::string &text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> WritePng(const Picture &picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = picture.channels == 4 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_alloc_size_t size = 0;
  // With a null buffer libpng just works out the size; the second call fills the buffer.
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

namespace {
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

// 8 by 4 with 3 frames gives 20 header bytes, 772 for the palette block ahead of frame 0 and 3 *
// 36 for the frames: 900.
std::vector<uint8_t> WriteRaw(uint32_t width, uint32_t height, uint32_t frames, int32_t rate_word) {
  std::vector<uint8_t> out{'R', 'A', 'W', 'B'};
  Put32(out, frames);
  Put32(out, width);
  Put32(out, height);
  Put32(out, static_cast<uint32_t>(rate_word));
  for (uint32_t f = 0; f < frames; ++f) {
    if (f == 0) {
      Put32(out, 0);
      for (uint32_t i = 0; i < 256; ++i) out.insert(out.end(), 3, static_cast<uint8_t>(i));
    }
    Put32(out, 1);
    out.insert(out.end(), size_t{width} * height, static_cast<uint8_t>(f));
  }
  return out;
}

GFile *Open(const std::string &name, const OpenOptions &o) {
  return GFileOpen(name.c_str(), o.flags, o.in_num, o.in_den, o.out_num, o.out_den, o.width, o.height, o.x, o.y,
                   o.canvas_width, o.canvas_height, o.first, o.last, o.frames_per_palette, 0, 256, 0, 2, 0, nullptr,
                   nullptr, Collect);
}

std::vector<std::string> &Messages() {
  static std::vector<std::string> messages;
  return messages;
}

uint8_t Collect(const char *text, int32_t kind) {
  if (kind == 2) Messages().push_back(text ? text : "");
  return 0;
}

}  // namespace orv::test
