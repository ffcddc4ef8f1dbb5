// orvpattern: writes an animated test pattern as a raw frame file ("RAWB"), for trying
// the kit's tools on material that needs no camera.
//
//   orvpattern [--width W] [--height H] [--frames N] [--rate FPS] [--text TEXT]
//              [--style bands|title] OUTPUT
#include <getopt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/endian.h"
#include "platform/ticks.h"

namespace {

// Builds an indexed-colour animation one frame at a time and writes it as a raw frame file. The
// options fill a Pattern; for each frame its Draw repaints one shared pixel buffer, which is
// appended behind a tag, while the palette goes out once, ahead of the first pixels. Both styles
// use the same glyph table, title scale and letter drawing, and both depend on the palette's split
// into wheel colours and greys. The output grows under a temporary name and takes its final one
// only after every write has succeeded.
constexpr const char *kUsage =
    "Usage: orvpattern [OPTIONS] OUTPUT\n"
    "Writes an animated test pattern as a raw frame file (RAWB).\n\n"
    "  -W, --width N     frame width in pixels (default 320)\n"
    "  -H, --height N    frame height in pixels (default 240)\n"
    "  -n, --frames N    number of frames (default 60)\n"
    "  -r, --rate FPS    frames per second (default 15)\n"
    "  -t, --text TEXT   the title drawn across the frames (default \"ORV\")\n"
    "  -s, --style NAME  bands: colour bands and a bouncing ball (default);\n"
    "                    title: the title lit letter by letter on a dark ground\n"
    "      --help        show this help\n"
    "      --version     show the version\n";

// Each block after the file header starts with one of these tags as a 32-bit word; the block's
// length is not stored but follows from the tag and the frame size.
constexpr uint32_t kTagPalette = 0;
constexpr uint32_t kTagPixels = 1;

// A 5x7 font for the title: capitals, digits, a few signs.
const std::array<uint8_t, 7> *Glyph(char c) {
  // One byte per row from the top, with bit 4 as the leftmost dot: 0x11 lights the two outer
  // columns. The lookups below use fixed positions, so a new glyph must go at the end or they must
  // change too.
  static const std::array<std::array<uint8_t, 7>, 40> kGlyphs = {{
      {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
      {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
      {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
      {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
      {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
      {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
      {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
      {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
      {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
      {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
      {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
      {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
      {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
      {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
      {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
      {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
      {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
      {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
      {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
      {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
      {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
      {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
      {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
      {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
      {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
      {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
      {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
      {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
      {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
      {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
      {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // blank
      {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
  }};
  // Lower case is drawn with the capitals.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return &kGlyphs[c - 'A'];
  // The digits follow the 26 letters, so '7' is entry 33.
  if (c >= '0' && c <= '9') return &kGlyphs[26 + c - '0'];
  if (c == '.') return &kGlyphs[36];
  if (c == '-') return &kGlyphs[37];
  if (c == '!') return &kGlyphs[39];
  // Any other character becomes the blank, so callers can use the pointer without a null test.
  return &kGlyphs[38];
}

// The write result is not looked at here; stdio keeps the error on the stream, and main tests it
// once at the end.
void PutLe32(std::FILE *f, uint32_t v) {
  uint8_t b[4];
  orv::platform::StoreLe32(b, v);
  std::fwrite(b, 1, 4, f);
}

enum class Style { kBands, kTitle };

// Palette indices of the greys: 192 nearly black up to 255 white.
constexpr int kFirstGrey = 192;
// Together with kFirstGrey this fills the 256 palette entries: 192 + 64.
constexpr int kGreyCount = 64;

struct Pattern {
  int width, height, frames;
  std::string text;
  Style style = Style::kBands;

  // Indices 0..191: a colour wheel for the background; 192..255: greys, 255 white.
  std::array<uint8_t, 768> Palette() const {
    // Three bytes per entry, in the order red, green, blue.
    std::array<uint8_t, 768> rgb{};
    for (int i = 0; i < kFirstGrey; ++i) {
      double a = i * 2 * M_PI / kFirstGrey;
      // The cosine swings each channel between 16 and 176, and 2.094 is about a third of a turn,
      // so the channels peak at evenly spaced points of the wheel. Index 191 leads smoothly back
      // to 0, which lets the drawing code wrap with a modulo.
      rgb[3 * i] = static_cast<uint8_t>(96 + 80 * std::cos(a));
      rgb[3 * i + 1] = static_cast<uint8_t>(96 + 80 * std::cos(a - 2.094));
      rgb[3 * i + 2] = static_cast<uint8_t>(96 + 80 * std::cos(a + 2.094));
    }
    for (int i = kFirstGrey; i < 256; ++i)
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>((i - kFirstGrey) * 4 + 3);
    return rgb;
  }

  // The buffer must hold width * height bytes. Both styles start by painting every pixel, so
  // nothing of the previous frame remains and one buffer can serve them all.
  void Draw(int frame, std::vector<uint8_t> &pixels) const {
    if (style == Style::kTitle) {
      DrawTitle(frame, pixels);
    } else {
      DrawBands(frame, pixels);
    }
  }

  // The scale of the title's letters and its left edge, for a centred line.
  int TitleScale() const {
    // A letter takes 6 dots across, 5 plus a gap, and 2 more dots are left as margin. For "ORV" at
    // 320x240 this is min(320 / 20, 240 / 12) = 16. The inner max avoids dividing by too small a
    // count for an empty title, and the outer one keeps the letters at least one pixel per dot.
    return std::max(1, std::min(width / (6 * static_cast<int>(std::max<size_t>(text.size(), 1)) + 2), height / 12));
  }

  // Letter i of the title at (left, top) in colour `index`, `scale` pixels per dot.
  void DrawLetter(size_t i, int left, int top, int scale, uint8_t index, std::vector<uint8_t> &pixels) const {
    // left and top belong to the whole title; the letter's own shift of 6 dots per position is
    // added below.
    const auto &g = *Glyph(text[i]);
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        if (!(g[gy] & (0x10 >> gx))) continue;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx) {
            int x = left + (static_cast<int>(i) * 6 + gx) * scale + sx, y = top + gy * scale + sy;
            // A title too wide for the frame at scale 1 starts left of the edge, so each pixel is
            // clipped by itself.
            if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = index;
          }
      }
  }

  // A dark ground; the letters light up one after another, each brightening over a
  // few frames, while a line in the wheel's colours grows beneath them.
  void DrawTitle(int frame, std::vector<uint8_t> &pixels) const {
    // Index 194 is a grey of 11, just above the darkest entry.
    std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(kFirstGrey + 2));
    const int scale = TitleScale();
    const int text_w = static_cast<int>(text.size()) * 6 * scale;
    // The title sits one dot above the middle to leave room for the line beneath. At 320x240 with
    // "ORV", text_w is 288, left is 16 and top is 48.
    const int left = (width - text_w) / 2, top = (height - 7 * scale) / 2 - scale;
    const int lit_frames = std::max(1, frames * 2 / 3);  // all letters lit by then
    for (size_t i = 0; i < text.size(); ++i) {
      // The starts are spread evenly over lit_frames: with 60 frames and three letters, lit_frames
      // is 40 and the letters begin at frames 0, 13 and 26.
      int start = static_cast<int>(i) * lit_frames / static_cast<int>(std::max<size_t>(text.size(), 1));
      if (frame < start) continue;
      // A letter passes through levels 16, 32, 48 and then 63, so it is white from its fourth
      // frame on. The cap keeps the index from going past 255.
      int level = std::min(kGreyCount - 1, (frame - start + 1) * 16);
      DrawLetter(i, left, top, scale, static_cast<uint8_t>(kFirstGrey + level), pixels);
    }
    const int line_y = top + 9 * scale;
    // Using frame + 1 makes the line visible from the first frame and exactly as wide as the title
    // in the last: 288 * 1 / 60 = 4 pixels, then 288.
    const int line_w = frames > 0 ? text_w * (frame + 1) / frames : text_w;
    // The line is about half a dot thick, 9 rows at scale 16 and one row at scale 1.
    for (int y = line_y; y < std::min(height, line_y + std::max(1, scale / 2 + 1)); ++y)
      for (int x = left; x < left + line_w && x < width; ++x)
        if (x >= 0 && y >= 0) pixels[y * width + x] = static_cast<uint8_t>(((x - left) / 2 + frame * 4) % kFirstGrey);
  }

  // Paints in layers, back to front: the bands over the whole frame, then the ball, then the
  // title, which therefore covers the ball where they meet. The modulo keeps the bands within the
  // wheel's 192 colours.
  void DrawBands(int frame, std::vector<uint8_t> &pixels) const {
    // Diagonal colour bands sliding to the right.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<uint8_t>(((x + y) / 4 + frame * 3) % 192);
    // A white ball bouncing across.
    double t = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0;
    // The radius is a tenth of the height but at least 4, which keeps the ball visible in small
    // frames.
    int r = std::max(4, height / 10);
    // t runs from 0 to 1, taking the centre from r to width - r; at 320x240 that is 24 to 296.
    int cx = static_cast<int>(r + t * (width - 2 * r));
    // The absolute sine over three half turns gives three hops that start and end on the floor. At
    // height 240 the centre moves between 216 at rest and 24 at the top.
    int cy = static_cast<int>(height - r - std::fabs(std::sin(t * 3 * M_PI)) * (height - 2 * r));
    for (int y = std::max(0, cy - r); y < std::min(height, cy + r + 1); ++y)
      for (int x = std::max(0, cx - r); x < std::min(width, cx + r + 1); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) pixels[y * width + x] = 255;
    // The title, large and centred, in dark grey.
    int scale = TitleScale();
    int text_w = static_cast<int>(text.size()) * 6 * scale, left = (width - text_w) / 2, top = height / 3;
    // Index 200 is a grey of 35.
    for (size_t i = 0; i < text.size(); ++i) DrawLetter(i, left, top, scale, 200, pixels);
  }
};

// Accepts 1 to 65536 and leaves out unchanged otherwise. Trailing characters fail the *end test,
// empty text yields 0, and a number too big for long comes back as the largest or smallest long,
// outside the range either way.
bool ParsePositive(const char *text, int &out) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!end || *end || v <= 0 || v > 65536) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // These values and the rate below are repeated as defaults in kUsage; change them together.
  Pattern p{320, 240, 60, "ORV"};
  int rate = 15;
  const option options[] = {{"width", required_argument, nullptr, 'W'}, {"height", required_argument, nullptr, 'H'},
                            {"frames", required_argument, nullptr, 'n'}, {"rate", required_argument, nullptr, 'r'},
                            {"text", required_argument, nullptr, 't'},   {"style", required_argument, nullptr, 's'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0}};
  // The short option string has no h or V, so help and version are reached only by their long
  // names; -h ends in the default branch with status 2.
  for (int c; (c = getopt_long(argc, argv, "W:H:n:r:t:s:", options, nullptr)) != -1;) {
    bool ok = true;
    switch (c) {
      case 'W': ok = ParsePositive(optarg, p.width); break;
      case 'H': ok = ParsePositive(optarg, p.height); break;
      case 'n': ok = ParsePositive(optarg, p.frames); break;
      case 'r': ok = ParsePositive(optarg, rate); break;
      case 't': p.text = optarg; break;
      case 's':
        ok = std::strcmp(optarg, "bands") == 0 || std::strcmp(optarg, "title") == 0;
        // A wrong name also sets the bands style here, but ok is false then and the program stops
        // before using it.
        p.style = std::strcmp(optarg, "title") == 0 ? Style::kTitle : Style::kBands;
        break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      case 'V': std::puts("orvpattern 4.0"); return 0;
      default: std::fputs(kUsage, stderr); return 2;
    }
    if (!ok) {
      // c is the short letter even when the long name was typed, so a bad --width is reported as
      // -W.
      std::fprintf(stderr, "orvpattern: bad value for -%c: %s\n", c, optarg);
      return 2;
    }
  }
  if (optind + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string out = argv[optind];
  // The temporary file lies beside OUTPUT, so the rename at the end stays within one directory and
  // an existing OUTPUT is untouched until then.
  const std::string temp = out + ".tmp";
  std::FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "orvpattern: cannot create %s\n", temp.c_str());
    return 1;
  }
  // The header is 20 bytes: the magic and four words. With the defaults the file comes to 20 + 772
  // for the palette block + 60 * 76804 for the frames = 4609032 bytes.
  std::fwrite("RAWB", 1, 4, f);
  PutLe32(f, static_cast<uint32_t>(p.frames));
  PutLe32(f, static_cast<uint32_t>(p.width));
  PutLe32(f, static_cast<uint32_t>(p.height));
  // Whole ticks only, the remainder is dropped. ParsePositive has ruled out a rate of 0.
  PutLe32(f, orv::platform::kTicksPerSecond / static_cast<uint32_t>(rate));  // frame time in ticks
  std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  auto palette = p.Palette();
  for (int frame = 0; frame < p.frames; ++frame) {
    if (frame == 0) {
      PutLe32(f, kTagPalette);
      std::fwrite(palette.data(), 1, palette.size(), f);
    }
    p.Draw(frame, pixels);
    PutLe32(f, kTagPixels);
    std::fwrite(pixels.data(), 1, pixels.size(), f);
  }
  // Flushing first brings out errors still waiting in the buffer, such as a full disk; ferror
  // covers the earlier unchecked writes.
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  // fclose stands before the && so that the file is closed even when ok is already false.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), out.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "orvpattern: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
