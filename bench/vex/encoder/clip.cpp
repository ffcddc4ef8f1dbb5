// Building the clip: the JPEG is decoded once, then each frame takes a window that
// moves across the picture and shrinks (zooming in), sampled bilinearly.
#include "clip.h"


#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "quantise.h"
#include "support/media.h"

namespace vexenc::bench {
namespace {

// A photograph becomes a clip of palette indices, built on first request and kept for the whole
// run. Build finds and decodes the JPEG, has Frame cut and scale a window for each time step, then
// passes the RGB frames to MedianCut for a palette and to MapToPalette for the indices. All RGB
// frames are held at once, because the shared palette must be known before the first of them can
// be mapped. A failure leaves the frames empty and puts the reason in the clip's source.
constexpr const char *kPackage = "mate-backgrounds";
constexpr const char *kPhotoFolder = "usr/share/backgrounds/mate/nature/";
constexpr const char *kPhoto = "LadyBird.jpg";

// Rows are packed without padding, three bytes per pixel. Empty pixels mean that decoding failed,
// whatever width and height say.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

Rgb DecodeJpeg(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Rgb out;
  tjhandle tj = tjInitDecompress();
  int sub = 0, space = 0;
  // The header comes first because the buffer is sized from it. A file that cannot be read gives
  // no bytes, fails here and leaves the pixels empty.
  if (tj && tjDecompressHeader3(tj, bytes.data(), bytes.size(), &out.width, &out.height, &sub, &space) == 0) {
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    if (tjDecompress2(tj, bytes.data(), bytes.size(), out.pixels.data(), out.width, 0, out.height, TJPF_RGB, 0) != 0)
      out.pixels.clear();
  }
  if (tj) tjDestroy(tj);
  return out;
}

// Frame t: a window of (1.6 - 0.4 t/T) times the frame size, its centre moving from
// the left third to the right third and a little down.
std::vector<uint8_t> Frame(const Rgb &photo, uint32_t t) {
  const double f = static_cast<double>(t) / kClipFrames;
  // The last frame has f = 0.99, so on a large enough photograph the scale runs from 1.6 to 1.204,
  // a window of 1024x768 shrinking to about 771x578.
  const double scale = std::min(1.6 - 0.4 * f, std::min(photo.width / double(kClipWidth), photo.height / double(kClipHeight)));
  const double ww = kClipWidth * scale, wh = kClipHeight * scale;
  const double cx = photo.width * (0.35 + 0.3 * f), cy = photo.height * (0.45 + 0.1 * f);
  // The extra 1 leaves room for the right and lower neighbours that the bilinear step reads.
  const double x0 = std::clamp(cx - ww / 2, 0.0, photo.width - ww - 1), y0 = std::clamp(cy - wh / 2, 0.0, photo.height - wh - 1);
  std::vector<uint8_t> out(static_cast<size_t>(kClipWidth) * kClipHeight * 3);
  for (uint32_t y = 0; y < kClipHeight; ++y) {
    // The halves line up pixel centres: at scale 1.6 and y0 = 0, row 0 samples at 0.8 - 0.5 = 0.3,
    // which is row 0 with weight 0.7 and row 1 with 0.3.
    const double sy = y0 + (y + 0.5) * scale - 0.5;
    const int iy = static_cast<int>(sy);
    const double fy = sy - iy;
    for (uint32_t x = 0; x < kClipWidth; ++x) {
      const double sx = x0 + (x + 0.5) * scale - 0.5;
      const int ix = static_cast<int>(sx);
      const double fx = sx - ix;
      const uint8_t *p = &photo.pixels[(static_cast<size_t>(iy) * photo.width + ix) * 3];
      const size_t row = static_cast<size_t>(photo.width) * 3;
      for (int c = 0; c < 3; ++c) {
        // A blend of two bytes stays within 0..255, so the rounded result fits its byte: 100 and
        // 200 with fx = 0.3 give 130.
        const double top = p[c] * (1 - fx) + p[c + 3] * fx;
        const double bottom = p[row + c] * (1 - fx) + p[row + c + 3] * fx;
        out[(static_cast<size_t>(y) * kClipWidth + x) * 3 + c] = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}

Clip Build(bool palette_per_frame) {
  Clip clip;
  // VEXENC_BENCH_PHOTO names another photograph of the same folder.
  const char *chosen = std::getenv("VEXENC_BENCH_PHOTO");
  const std::string name = std::string(kPhotoFolder) + (chosen && *chosen ? chosen : kPhoto);
  const std::string path = orv::test::MediaFile(kPackage, name.c_str());
  if (path.empty()) {
    clip.source = std::string("missing: run scripts/fetch-media (package ") + kPackage + ")";
    return clip;
  }
  const Rgb photo = DecodeJpeg(path);
  if (photo.pixels.empty()) {
    clip.source = "cannot decode " + path;
    return clip;
  }
  std::vector<std::vector<uint8_t>> rgb;
  for (uint32_t t = 0; t < kClipFrames; ++t) rgb.push_back(Frame(photo, t));
  std::vector<std::vector<uint8_t>> sample;
  // Frames 0, 10, up to 90 feed the shared palette, ten of the hundred.
  for (uint32_t t = 0; t < kClipFrames; t += 10) sample.push_back(rgb[t]);
  // Filled even when each frame has its own palette, since WriteClipGif uses it as the global map.
  clip.palette = MedianCut(sample);
  for (const auto &f : rgb) {
    // The new palette must be added before the mapping, which takes it from the back of the list.
    if (palette_per_frame) clip.palettes.push_back(MedianCut(std::span(&f, 1)));
    clip.frames.push_back(MapToPalette(f, palette_per_frame ? clip.palettes.back() : clip.palette));
  }
  clip.source = path;
  return clip;
}

}  // namespace

const Clip &NaturalClip() {
  // Built by the first call. A failure is kept too, so callers test for empty frames each time.
  static const Clip clip = Build(false);
  return clip;
}

const Clip &ChangingPaletteClip() {
  static const Clip clip = Build(true);
  return clip;
}

}  // namespace vexenc::bench
