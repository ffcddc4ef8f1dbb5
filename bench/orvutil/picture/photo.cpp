/*
 * Moves pictures between files and 32-bit pixels with blue in the low byte and zero in the fourth,
 * and measures how far two pictures differ. Loaders report failure by an empty Photo, so callers
 * test pixels before use; savers return false. Indexed pictures are first expanded through their
 * palette and then take the same PPM path as the others. No state is kept between calls.
 */
#include "bench/orvutil/picture/photo.h"

#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/media.h"

namespace orv::bench {

Photo LoadJpeg(const std::string &path) {
  Photo photo;
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses stop this from being parsed as a function declaration. A file that
  // cannot be opened yields no bytes and ends at the next test.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return photo;
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  // The header comes first because its size decides how large the pixel buffer must be.
  if (tj && tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &space) == 0 && w > 0 && h > 0) {
    photo.width = static_cast<uint32_t>(w);
    photo.height = static_cast<uint32_t>(h);
    photo.pixels.resize(size_t(w) * h);
    if (tjDecompress2(tj, bytes.data(), bytes.size(), reinterpret_cast<unsigned char *>(photo.pixels.data()), w, 0, h,
                      TJPF_BGRX, 0) != 0) {
      // Drops a partly decoded picture, so callers never see one.
      photo = Photo{};
    }
    // The decoder leaves the X byte undefined; clearing it keeps the fourth byte 0.
    for (auto &p : photo.pixels) p &= 0x00FFFFFFu;
  }
  if (tj) tjDestroy(tj);
  return photo;
}

Photo LoadBackground(const char *name) {
  std::string path = test::MediaFile("mate-backgrounds", (std::string("usr/share/backgrounds/mate/nature/") + name).c_str());
  return path.empty() ? Photo{} : LoadJpeg(path);
}

namespace {

// The next number of a PPM header, passing blanks and # comments.
bool HeaderNumber(FILE *f, unsigned &value) {
  int c = std::fgetc(f);
  while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
    // A comment runs to the end of its line. If the file ends inside it, the next read gives EOF
    // again and the digit test refuses it.
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    }
    c = std::fgetc(f);
  }
  if (c < '0' || c > '9') return false;
  value = 0;
  // The bound stops value at 9999999 at most, so it cannot overflow, and LoadPpm then refuses
  // anything that large.
  while (c >= '0' && c <= '9' && value < 1000000) {
    value = value * 10 + unsigned(c - '0');
    c = std::fgetc(f);
  }
  return c != EOF;  // one blank ends the number (and the header after the maximum)
}

}  // namespace

Photo LoadPpm(const std::string &path) {
  Photo photo;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return photo;
  unsigned w = 0, h = 0, max = 0;
  // The && chain reads the fields in file order and stops at the first bad one. size_t below
  // matters, as 65536 x 65536 would wrap in 32 bits.
  if (std::fgetc(f) == 'P' && std::fgetc(f) == '6' && HeaderNumber(f, w) && HeaderNumber(f, h) &&
      HeaderNumber(f, max) && max == 255 && w > 0 && h > 0 && w <= 65536 && h <= 65536) {
    std::vector<uint8_t> rgb(size_t{w} * h * 3);
    // A file shorter than its header promises leaves the photo empty.
    if (std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size()) {
      photo.width = w;
      photo.height = h;
      photo.pixels.resize(size_t{w} * h);
      for (size_t i = 0; i < photo.pixels.size(); ++i) {
        photo.pixels[i] = picture::Pack(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      }
    }
  }
  std::fclose(f);
  return photo;
}

bool SavePpm(const std::string &path, const Photo &photo) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%u %u\n255\n", photo.width, photo.height);
  std::vector<uint8_t> rgb;
  rgb.reserve(photo.pixels.size() * 3);
  for (uint32_t p : photo.pixels) {
    rgb.push_back(static_cast<uint8_t>(picture::Red(p)));
    rgb.push_back(static_cast<uint8_t>(picture::Green(p)));
    rgb.push_back(static_cast<uint8_t>(picture::Blue(p)));
  }
  bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // fclose runs first so that the file is closed even after a failed write, and its result catches
  // errors that show only on flushing.
  return std::fclose(f) == 0 && ok;
}

bool SavePpm8(const std::string &path, const std::vector<uint8_t> &indices, const uint8_t *palette, uint32_t width,
              uint32_t height) {
  Photo photo;
  photo.width = width;
  photo.height = height;
  // Index 2 takes palette bytes 6, 7 and 8, so the palette must reach the highest index used.
  // There must be width x height indices, or the header will not match the data.
  for (uint8_t i : indices) photo.pixels.push_back(picture::Pack(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
  return SavePpm(path, photo);
}

double MeanSquaredError(const Photo &a, const Photo &b) {
  // -1 marks pictures that cannot be compared; a real error is never negative.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      // Converting before subtracting keeps a negative difference from wrapping as unsigned.
      double d = double((a.pixels[i] >> shift) & 0xFF) - double((b.pixels[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  // Averages over components, not pixels: one pixel off by 3, 0 and 4 gives 25 / 3 = 8.33.
  return sum / (3.0 * a.pixels.size());
}

}  // namespace orv::bench
