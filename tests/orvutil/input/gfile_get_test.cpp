// Frame delivery: timing, ranges, true-colour and 8-bit output, stills against an
// independent decode, real pictures, damaged files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "orvutil/input/gfile_fixtures.h"
#include "support/media.h"

namespace orv::test {
namespace {

// Closes the reader when a test leaves its scope, including the early return of a failed ASSERT.
struct Closer {
  void operator()(GFile *g) const { GFileClose(g); }
};
using Handle = std::unique_ptr<GFile, Closer>;

bool Get(GFile *g) { return GFileGet(g, 0, 0, 100, 1.0f, 0) == 1; }

// The frame number a raw test frame shows (its pixels hold it), in 8-bit output.
uint32_t Shown(const GFile *g) { return g->output_buffer[0]; }

// Plays a 30-frame clip, read at 30 frames per second, at several output rates. At 15, one input
// frame in two is shown; at 60, frames 0 to 2 are shown twice each, giving 6. The range counts
// from 1, so 10 to 12 shows pixels 9, 10 and 11, and a zero bound leaves that end open.
TEST(GFileGet, FrameTimingFollowsTheRates) {
  const std::string dir = TempDir();
  WriteFile(dir + "/clip.raw", WriteRaw(8, 4, 30, 6666));
  struct Case {
    int32_t out_num;
    uint32_t first, last;
    std::vector<uint32_t> shown;
  } cases[] = {
      {15, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
      {60, 1, 3, {0, 0, 1, 1, 2, 2}},
      {30, 0, 0, {}},
      {30, 40, 0, {29}},  // first frame past the end: only the last frame
      {30, 10, 12, {9, 10, 11}},
  };
  for (const Case &c : cases) {
    OpenOptions o;
    o.flags = 1;  // 8-bit, the input's palette
    o.in_num = 30;
    o.in_den = 1;
    o.out_num = c.out_num;
    o.out_den = 1;
    o.first = c.first;
    o.last = c.last;
    o.frames_per_palette = 65536;
    Handle g(Open(dir + "/clip.raw", o));
    ASSERT_TRUE(g);
    std::vector<uint32_t> want = c.shown;
    // An empty list in the table stands for the whole clip in order, frames 0 to 29.
    if (want.empty()) {
      for (uint32_t i = 0; i < 30; ++i) want.push_back(i);
    }
    ASSERT_EQ(g->output_frames, want.size()) << c.out_num;
    // The negative value is the frame's length in 1/100000 second, cut by integer division: 15
    // gives -6666, 60 gives -1666, 30 gives -3333.
    EXPECT_EQ(g->frame_time, -100000 / c.out_num);
    std::vector<uint32_t> shown;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_TRUE(Get(g.get()));
      shown.push_back(Shown(g.get()));
    }
    EXPECT_EQ(shown, want) << c.out_num << " " << c.first;
    EXPECT_EQ(g->end_reached, 1u);
    ASSERT_TRUE(Get(g.get()));  // past the end: the last frame again
    EXPECT_EQ(Shown(g.get()), want.back());
    // Reset goes back to the start of the chosen range, not of the clip: with first 10 the next
    // frame shown is 9.
    GFileReset(g.get());
    ASSERT_TRUE(Get(g.get()));
    EXPECT_EQ(Shown(g.get()), want.front());
  }
}

TEST(GFileGet, ProgressReportsAndCancel) {
  const std::string dir = TempDir();
  WriteFile(dir + "/clip.raw", WriteRaw(8, 4, 5, 6666));
  // The callback is passed as a plain function pointer, so its lambda cannot capture; statics give
  // it something to write to. They outlive the test body, hence the clear.
  static std::vector<std::string> seen;
  static bool cancel = false;
  seen.clear();
  auto callback = [](const char *text, int32_t) -> uint8_t {
    seen.push_back(text);
    return cancel ? 1 : 0;
  };
  Handle g(GFileOpen((dir + "/clip.raw").c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 65536, 0, 256, 0, 2, 0,
                     nullptr, "Reading", callback));
  ASSERT_TRUE(g);
  ASSERT_TRUE(Get(g.get()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "Reading frame 3 of 5...");
  cancel = true;
  // A nonzero return from the callback makes Get fail without counting a frame. The position stays
  // too: the next successful Get reports frame 4, not 5.
  EXPECT_FALSE(Get(g.get()));
  EXPECT_EQ(g->output_frames_delivered, 1u);
  cancel = false;
  ASSERT_TRUE(Get(g.get()));
  EXPECT_EQ(seen.back(), "Reading frame 4 of 5...");
}

TEST(GFileGet, StillsMatchAnIndependentDecode) {
  const std::string dir = TempDir();
  const Picture colour = TrueColourPicture(37, 21, 3);
  const Picture indexed = IndexedPicture(37, 21, 200);
  WriteFile(dir + "/c.png", WritePng(colour));
  WriteFile(dir + "/c.bmp", WriteBmp(colour, 24, false, true));
  WriteFile(dir + "/c.tga", WriteTga(colour, 2, 24, true, 0));
  WriteFile(dir + "/c.pcx", WritePcx(colour, 24));
  WriteFile(dir + "/i.bmp", WriteBmp(indexed, 8, true, false));
  WriteFile(dir + "/i.tga", WriteTga(indexed, 1, 8, true, 0x20));
  WriteFile(dir + "/i.pcx", WritePcx(indexed, 8));
  // Gives the colour as 0x00RRGGBB, straight from the source picture. Palette entries are stored
  // red first and true-colour pixels blue first, so the shifts run in opposite directions: entry
  // bytes {1, 2, 3} give 0x010203, pixel bytes {1, 2, 3} give 0x030201.
  auto expected = [](const Picture &p, uint32_t x, uint32_t y) -> uint32_t {
    if (p.channels == 1) {
      const uint8_t *c = &p.palette[3 * p.pixels[y * p.width + x]];
      return uint32_t{c[2]} | uint32_t{c[1]} << 8 | uint32_t{c[0]} << 16;
    }
    const uint8_t *c = &p.pixels[(y * p.width + x) * p.channels];
    return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16;
  };
  for (const char *name : {"c.png", "c.bmp", "c.tga", "c.pcx", "i.bmp", "i.tga", "i.pcx"}) {
    const Picture &p = name[0] == 'c' ? colour : indexed;
    Handle g(Open(dir + "/" + name));
    ASSERT_TRUE(g) << name;
    ASSERT_TRUE(Get(g.get()));
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
      const auto *row = reinterpret_cast<const uint32_t *>(g->output_buffer + y * g->output_pitch);
      for (uint32_t x = 0; x < p.width; ++x) wrong += (row[x] & 0xFFFFFFu) != expected(p, x, y);
    }
    EXPECT_EQ(wrong, 0u) << name;
  }
}

TEST(GFileGet, EightBitOutputBuildsPalettesForTrueColour) {
  const std::string dir = TempDir();
  Picture p = TrueColourPicture(64, 32, 3);
  // Four flat colours: a palette of 256 entries holds them exactly.
  const uint8_t colours[4][3] = {{10, 20, 30}, {200, 10, 10}, {0, 250, 0}, {255, 255, 255}};
  // Paints vertical bands 16 pixels wide: columns 0 to 15 take the first colour, 16 to 31 the
  // second, and so on, which is why x / 16 finds the wanted colour below.
  for (uint32_t i = 0; i < 64 * 32; ++i) std::memcpy(&p.pixels[3 * i], colours[(i % 64) / 16], 3);
  WriteFile(dir + "/flat.png", WritePng(p));
  OpenOptions o;
  o.flags = 2;  // 8-bit, always computed palettes
  Handle g(Open(dir + "/flat.png", o));
  ASSERT_TRUE(g);
  ASSERT_TRUE(Get(g.get()));
  EXPECT_EQ(g->palette_changed, 1u);
  for (uint32_t x = 0; x < 64; ++x) {
    const uint8_t *want = colours[x / 16];
    // Going through the palette index checks the entry and the pixel together. Dropping to 6 bits
    // can cost up to 3: 30 becomes 7, which is 28 when shifted back, and that sets the tolerance.
    const uint8_t *got = &g->palette[3 * g->output_buffer[x]];
    // The picture is blue, green, red; the palette red, green, blue, at 6 bits a component.
    EXPECT_NEAR(got[2], want[0], 3) << x;
    EXPECT_NEAR(got[1], want[1], 3) << x;
    EXPECT_NEAR(got[0], want[2], 3) << x;
  }
}

TEST(GFileGet, PaletteFileGivesThePaletteItsColours) {
  const std::string dir = TempDir();
  Picture flat = TrueColourPicture(16, 16, 3);
  // 252 is 63 * 4, the largest 6-bit value, so the cut to 6 bits loses nothing and the checks
  // below can ask for at least 252.
  const uint8_t colours[2][3] = {{0, 0, 252}, {0, 252, 0}};  // blue, green, red: red and green
  for (uint32_t i = 0; i < 256; ++i) std::memcpy(&flat.pixels[3 * i], colours[i % 2], 3);
  WriteFile(dir + "/palette.png", WritePng(flat));
  WriteFile(dir + "/photo.png", WritePng(TrueColourPicture(32, 16, 3)));
  // Calls GFileOpen directly because OpenOptions has no place for a palette file name.
  auto open = [&](const char *palette_file) {
    return GFileOpen((dir + "/photo.png").c_str(), 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 2, 0,
                     palette_file, nullptr, Collect);
  };
  Handle g(open((dir + "/palette.png").c_str()));
  ASSERT_TRUE(g);
  ASSERT_TRUE(Get(g.get()));
  EXPECT_EQ(g->palette_changed, 1u);
  bool red = false, green = false;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t *c = &g->palette[3 * i];
    red = red || (c[0] >= 252 && c[1] == 0 && c[2] == 0);  // 6 bits a component, widened
    green = green || (c[0] == 0 && c[1] >= 252 && c[2] == 0);
  }
  std::string shown;  // the entries in use, for a failure's message
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t *c = &g->palette[3 * i];
    if (c[0] | c[1] | c[2]) shown += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " ";
  }
  EXPECT_TRUE(red && green) << shown;
  // Only the palette file's colours show, and the black of the entries it left unused.
  for (uint32_t x = 0; x < 32; ++x) {
    const uint8_t *c = &g->palette[3 * g->output_buffer[x]];
    EXPECT_TRUE((c[0] >= 252 && c[1] == 0) || (c[0] == 0 && c[1] >= 252) || (c[0] | c[1] | c[2]) == 0) << x;
  }
  // A palette file that does not exist leaves the open itself successful; the error comes with the
  // first Get. The list is cleared between the two so that the message checked belongs to Get.
  Handle missing(open((dir + "/none.png").c_str()));
  ASSERT_TRUE(missing);
  Messages().clear();
  EXPECT_FALSE(Get(missing.get()));
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "Error opening palette graphics file.");
}

TEST(GFileGet, ScaledStillIsResampledToTheCanvas) {
  const std::string dir = TempDir();
  WriteFile(dir + "/p.bmp", WriteBmp(TrueColourPicture(64, 48, 3), 24, false, false));
  OpenOptions o;
  // Width 32 halves the 64 source columns, and height -1 follows in proportion, 48 to 24. The
  // offsets then push the picture 4 columns right and 3 rows down on the 40 by 30 canvas, so it
  // covers columns 4 to 35 and rows 3 to 26. Row 0 and column 3 are border; row 10, column 10 is
  // picture.
  o.width = 32;
  o.height = -1;
  o.canvas_width = 40;
  o.canvas_height = 30;
  o.x = -4;
  o.y = -3;
  Handle g(Open(dir + "/p.bmp", o));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->scaled_height, 24u);
  ASSERT_TRUE(Get(g.get()));
  const auto *top = reinterpret_cast<const uint32_t *>(g->output_buffer);
  const auto *inside = reinterpret_cast<const uint32_t *>(g->output_buffer + 10 * g->output_pitch);
  EXPECT_EQ(top[10], 0u);
  EXPECT_EQ(inside[3], 0u);
  EXPECT_NE(inside[10], 0u);
}

TEST(GFileGet, RealPicturesAgreeAcrossFormats) {
  const char *package = "wx3.2-examples";
  const std::string base = "usr/share/doc/wx3.2-examples/examples/samples/image/horse.";
  const std::string bmp = MediaFile(package, (base + "bmp").c_str());
  if (bmp.empty()) GTEST_SKIP() << package << " is not in the media cache (scripts/fetch-media)";
  Handle reference(Open(bmp));
  ASSERT_TRUE(reference);
  ASSERT_TRUE(Get(reference.get()));
  const size_t bytes = size_t{reference->output_pitch} * reference->canvas_height;
  for (const char *ext : {"tga", "pcx", "tif", "gif", "jpg"}) {
    const std::string path = MediaFile(package, (base + ext).c_str());
    if (path.empty()) continue;
    Handle g(Open(path));
    ASSERT_TRUE(g) << ext;
    ASSERT_EQ(g->canvas_width, reference->canvas_width) << ext;
    ASSERT_TRUE(Get(g.get()));
    if (std::string(ext) == "jpg") continue;  // lossy: only its size is compared
    uint32_t differ = 0;
    // Colours only: a picture with alpha keeps it out of true-colour output anyway.
    for (size_t i = 0; i < bytes; ++i) differ += i % 4 != 3 && g->output_buffer[i] != reference->output_buffer[i];
    // Allows fewer than one byte in a hundred to differ, counted over the whole buffer although
    // the fourth byte of each pixel is not compared.
    EXPECT_LT(differ, bytes / 100) << ext;
  }
  // The PNG against libpng's own simple decode.
  const std::string png = MediaFile(package, (base + "png").c_str());
  if (png.empty()) return;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  // BGRA matches the byte order of the output buffer, so bytes compare one to one. With stride 0
  // libpng packs its rows at 4 * width, while the reader's rows start at multiples of
  // output_pitch.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  Handle g(Open(png));
  ASSERT_TRUE(g);
  ASSERT_TRUE(Get(g.get()));
  ASSERT_EQ(static_cast<uint32_t>(g->canvas_width), image.width);
  uint32_t differ = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < 4 * image.width; ++x) {
      differ += x % 4 != 3 && g->output_buffer[y * g->output_pitch + x] != pixels[4 * y * image.width + x];
    }
  }
  EXPECT_EQ(differ, 0u);
}

TEST(GFileGet, DamagedFilesFailCleanly) {
  const std::string dir = TempDir();
  const Picture p = IndexedPicture(40, 30, 16);
  const std::vector<std::vector<uint8_t>> files = {
      WriteBmp(p, 8, true, false), WriteTga(p, 1, 8, true, 0x20), WritePcx(p, 8),
      WritePng(TrueColourPicture(40, 30, 3)), WriteRaw(40, 30, 6, 6666)};
  std::mt19937 random(7);
  for (size_t f = 0; f < files.size(); ++f) {
    for (int round = 0; round < 40; ++round) {
      std::vector<uint8_t> bytes = files[f];
      // Odd rounds cut the file to a random length, possibly 0; even rounds keep the length and
      // flip six randomly chosen bits. The fixed seed repeats the same damage on each run.
      if (round % 2) {
        bytes.resize(random() % bytes.size());
      } else {
        for (int k = 0; k < 6; ++k) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      const std::string name = dir + "/damaged" + std::to_string(f) + ".dat";
      WriteFile(name, bytes);
      for (uint32_t flags : {0u, 2u}) {
        OpenOptions o;
        o.flags = flags;
        Handle g(Open(name, o));
        // Refusing the file and failing on a frame are both accepted: nothing is asserted, so the
        // test fails by crashing or hanging.
        if (!g) continue;
        // The frame count may itself come from damaged bytes, so at most 8 frames are read.
        for (uint32_t i = 0; i < g->output_frames && i < 8; ++i) {
          if (!Get(g.get())) break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orv::test
