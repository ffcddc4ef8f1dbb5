// Opening graphics inputs: recognition, lists and sequences, sizes, placement, switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvutil/input/gfile_fixtures.h"
#include "support/media.h"

namespace orv::test {
namespace {

struct Closer {
  void operator()(GFile *g) const { GFileClose(g); }
};
using Handle = std::unique_ptr<GFile, Closer>;

TEST(GFileOpen, RecognisesKindsByExtensionAndByContent) {
  const std::string dir = TempDir();
  const Picture picture = IndexedPicture(32, 24, 16);
  WriteFile(dir + "/only.tga", WriteTga(picture, 1, 8, false, 0x20));
  WriteFile(dir + "/lies.png", WriteBmp(picture, 8, false, false));
  WriteFile(dir + "/frames.bmp", WriteRaw(8, 4, 3, 6666));
  WriteFile(dir + "/photo.png", WritePng(TrueColourPicture(20, 10, 3)));
  WriteFile(dir + "/pic.pcx", WritePcx(picture, 8));
  struct Case {
    const char *name;
    uint32_t type;
    const char *kind;
    uint32_t bits;
  } cases[] = {
      {"only", GFILE_TYPE_TGA, "TGA still image", 8},        // no extension: tried with each
      {"lies.png", GFILE_TYPE_BMP, "BMP still image", 8},   // content wins over the extension
      {"frames.bmp", GFILE_TYPE_RAW, "", 8},
      {"photo.png", GFILE_TYPE_PNG, "PNG still image", 24},
      {"pic.pcx", GFILE_TYPE_PCX, "PCX still image", 8},
  };
  for (const Case &c : cases) {
    Handle g(Open(dir + "/" + c.name));
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->type, c.type) << c.name;
    EXPECT_STREQ(g->kind_name, c.kind) << c.name;
    EXPECT_EQ(g->source_bits, c.bits) << c.name;
  }
  // Opened again to look at the name, which has to be the path found on disk, extension included,
  // and at the defaults: one frame, at 15 per second when no rates are given.
  Handle only(Open(dir + "/only"));
  EXPECT_EQ(std::string(only->name), dir + "/only.tga");
  EXPECT_EQ(only->output_frames, 1u);
  EXPECT_EQ(only->output_rate_numerator, 15);
}

TEST(GFileOpen, RefusesWhatNoKindTakes) {
  const std::string dir = TempDir();
  // The three inputs fail differently: a well-formed BMP 5000 pixels wide, a text with no picture
  // in it, and a path with no file. Each must end in the same single message.
  WriteFile(dir + "/wide.bmp", WriteBmp(IndexedPicture(5000, 100, 4), 8, false, false));
  WriteText(dir + "/junk.dat", "nothing a picture reader knows");
  for (const char *name : {"wide.bmp", "junk.dat", "missing.png"}) {
    Messages().clear();
    EXPECT_EQ(Open(dir + "/" + name), nullptr) << name;
    ASSERT_EQ(Messages().size(), 1u) << name;
    EXPECT_EQ(Messages()[0], "Error opening: " + dir + "/" + name);
  }
}

TEST(GFileOpen, ScaledSizes) {
  const std::string dir = TempDir();
  WriteFile(dir + "/p.bmp", WriteBmp(TrueColourPicture(320, 240, 3), 24, false, false));
  // The source is 320 by 240. Zero keeps a side, a positive number sets it, and -1 follows the
  // other side in proportion: -1 by 120 gives 320 * 120 / 240 = 160. -2 doubles the width to 640.
  // -1500 stands for a factor of 0.5, giving 160; -1001 stands for 0.001, and the resulting 0.32
  // pixel is raised to 1.
  struct Case {
    int32_t width, height;
    uint32_t flags;
    uint32_t want_w, want_h;
  } cases[] = {
      {-1, 120, 0, 160, 120},  {0, 0, 0, 320, 240},     {-1500, 0, 0, 160, 240},
      {-2, -1, 0, 640, 480},   {-1, -1, 0, 320, 240},   {100, 50, 0, 100, 50},
      {0, 0, GFILE_HALF_HEIGHT | GFILE_HALF_WIDTH, 160, 120}, {-1001, 1, 0, 1, 1},
  };
  for (const Case &c : cases) {
    OpenOptions o;
    o.width = c.width;
    o.height = c.height;
    o.flags = c.flags;
    Handle g(Open(dir + "/p.bmp", o));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->scaled_width, c.want_w) << c.width << "x" << c.height;
    EXPECT_EQ(g->scaled_height, c.want_h) << c.width << "x" << c.height;
    // An unchanged size keeps the source's 24 bits; a change of size gives 32.
    EXPECT_EQ(g->output_bits, c.want_w == 320 && c.want_h == 240 ? 24u : 32u);
  }
  OpenOptions huge;
  huge.width = -3;
  huge.canvas_width = 20000;
  EXPECT_EQ(Open(dir + "/p.bmp", huge), nullptr);
}

TEST(GFileOpen, CanvasWithNegativeOffsetLeavesBlackBorders) {
  const std::string dir = TempDir();
  Picture picture = TrueColourPicture(320, 8, 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = 200;
  WriteFile(dir + "/p.bmp", WriteBmp(picture, 24, false, false));
  OpenOptions o;
  // With the offset of -40 the picture moves right: 40 black columns, 320 of picture, then 400 -
  // 40 - 320 = 40 black ones. The pixels checked below, 39 and 40, 359 and 360, lie on either side
  // of the two edges.
  o.canvas_width = 400;
  o.x = -40;
  Handle g(Open(dir + "/p.bmp", o));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->left_shift, 40u);
  EXPECT_EQ(g->copy_width, 320u);
  EXPECT_EQ(g->right_margin, 40u);
  ASSERT_EQ(GFileGet(g.get(), 0, 0, 100, 1.0f, 0), 1);
  const auto *row = reinterpret_cast<const uint32_t *>(g->output_buffer + 3 * g->output_pitch);
  EXPECT_EQ(row[39], 0u);
  EXPECT_EQ(row[40], 0xC8C8C8u);
  EXPECT_EQ(row[359], 0xC8C8C8u);
  EXPECT_EQ(row[360], 0u);
  EXPECT_EQ(row[399], 0u);
}

TEST(GFileOpen, PlacementTable) {
  const std::string dir = TempDir();
  WriteFile(dir + "/p.bmp", WriteBmp(IndexedPicture(100, 10, 4), 8, false, false));
  // Shift, copy and margin add up to the canvas width, or to the source's 100 when the canvas is
  // 0. A positive x starts inside the picture: from 90 just 10 columns remain and 40 are margin. A
  // negative x shifts it right: -60 is more than the canvas of 50, so the shift stops at 50 and
  // nothing is copied.
  struct Case {
    int32_t x, canvas;
    uint32_t shift, copy, margin;
  } cases[] = {
      {0, 0, 0, 100, 0}, {10, 50, 0, 50, 0}, {90, 50, 0, 10, 40}, {-20, 50, 20, 30, 0}, {-60, 50, 50, 0, 0},
      {200, 50, 0, 0, 50},
  };
  for (const Case &c : cases) {
    OpenOptions o;
    o.x = c.x;
    o.canvas_width = c.canvas;
    Handle g(Open(dir + "/p.bmp", o));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->left_shift, c.shift) << c.x << " " << c.canvas;
    EXPECT_EQ(g->copy_width, c.copy) << c.x << " " << c.canvas;
    EXPECT_EQ(g->right_margin, c.margin) << c.x << " " << c.canvas;
  }
}

TEST(GFileOpen, ListLinesAndSequences) {
  const std::string dir = TempDir();
  const Picture picture = IndexedPicture(16, 8, 8);
  WriteFile(dir + "/a.bmp", WriteBmp(picture, 8, false, false));
  for (int n : {5, 6, 7}) WriteFile(dir + "/f0" + std::to_string(n) + ".tga", WriteTga(picture, 1, 8, false, 0x20));
  WriteFile(dir + "/clip.raw", WriteRaw(16, 8, 10, 6666));
  // /L3 shows a still 3 times, and /S with /E takes a range with both ends included, so 3 to 5 is
  // 3 frames. Entries add up: 10 raw frames and a still held for 2 make 12.
  struct Case {
    const char *text;  // list file content, or a name when it starts with '='
    uint32_t frames;
  } cases[] = {
      {"a.bmp /L3\n", 3},
      {"# only a comment\n\n   \na.bmp\n", 1},
      {"=f??.tga*5-7", 3},
      {"f??.tga*5-7\na.bmp\n", 4},
      {"f??.tga /S5 /E6\n", 2},
      {"clip.raw /S3 /E5\n", 3},
      {"clip.raw\na.bmp /l2\n", 12},
  };
  for (const Case &c : cases) {
    std::string name;
    if (c.text[0] == '=') {
      name = dir + "/" + (c.text + 1);
    } else {
      name = dir + "/list.lst";
      std::string text = c.text;
      // Entries are named relative to where the test runs: give them the folder.
      std::string with_dir;
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        // Comments and blank lines go through without the folder; with it they would turn into
        // file names.
        if (!line.empty() && line.find_first_not_of(' ') != std::string::npos && line[0] != '#') {
          line = dir + "/" + line;
        }
        with_dir += line + "\n";
        at = end + 1;
      }
      WriteText(name, with_dir);
    }
    Handle g(Open(name));
    ASSERT_TRUE(g) << c.text;
    EXPECT_EQ(g->type, static_cast<uint32_t>(GFILE_TYPE_LIST));
    EXPECT_STREQ(g->kind_name, "List");
    EXPECT_EQ(g->output_frames, c.frames) << c.text;
    // Fetching the counted frames shows that each can be delivered, and leaves end_reached set
    // after the last one.
    for (uint32_t i = 0; i < g->output_frames; ++i) ASSERT_EQ(GFileGet(g.get(), 0, 0, 100, 1.0f, 0), 1) << c.text;
    EXPECT_EQ(g->end_reached, 1u);
  }
  WriteText(dir + "/empty.lst", "# nothing here\n");
  Messages().clear();
  EXPECT_EQ(Open(dir + "/empty.lst"), nullptr);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "No files in the list file.");
  // One absent number refuses the whole sequence at open, though 5 to 7 exist.
  Messages().clear();
  EXPECT_EQ(Open(dir + "/f??.tga*5-8"), nullptr);  // f08.tga is missing
  EXPECT_EQ(Messages().back(), "Error opening: " + dir + "/f08.tga");
}

TEST(GFileCommandLine, SwitchesAndTheirEncodings) {
  struct Result {
    uint32_t flags = 0;
    int32_t in_n = 0, in_d = 0, out_n = 0, out_d = 0, w = 0, h = 0;
    uint32_t fpp = 0, index = 0, entries = 0, brightness = 0;
    float gamma = 0;
    char palette[64] = {};
  };
  // Runs the parser on a writable copy and returns that copy as the parser leaves it. Results land
  // in r, which the cases below share; scratch takes values no case looks at.
  auto parse = [](const char *text, Result &r) {
    char line[128];
    std::strcpy(line, text);
    int32_t scratch[8] = {};
    uint8_t d = 0, t = 0;
    uint32_t first = 0, last = 0;
    GFileCommandLine(line, &r.flags, &r.in_n, &r.in_d, &r.out_n, &r.out_d, &scratch[0], &scratch[1], &r.brightness,
                     &r.gamma, &scratch[2], &r.w, &r.h, &scratch[3], &scratch[4], &scratch[5], &scratch[6], &first,
                     &last, &r.fpp, &r.index, &r.entries, &scratch[7], &d, &t, r.palette);
    return std::string(line);
  };
  Result r;
  parse("/Z1103", r);
  EXPECT_EQ(r.flags, 0x100u | 0x4000u | 3u);
  // Flags start afresh on each call: 0x100 and 0x4000 from the line before are gone.
  parse("/Z202 /;9", r);
  EXPECT_EQ(r.flags, 0x8000u | 2u | 0x800u | 0x2000u);
  parse("/;2", r);
  EXPECT_EQ(r.flags, 0x1000u);
  parse("/U0 /Q300", r);
  EXPECT_EQ(r.fpp, 65536u);
  EXPECT_EQ(r.entries, 256u);
  EXPECT_EQ(r.index, 0u);
  // Index and count have to fit in 256 entries: 200 entries push the requested index 100 back to
  // 56. With /Q100 and no index the block is centred, (256 - 100) / 2 = 78.
  parse("/Q200 /I100", r);
  EXPECT_EQ(r.entries, 200u);
  EXPECT_EQ(r.index, 56u);
  parse("/Q100", r);
  EXPECT_EQ(r.index, 78u);
  EXPECT_EQ(r.fpp, 65536u);
  // Negative rates are frame times, stored as reduced fractions: -66 is 66 ms, 1000 / 66 = 500 /
  // 33, and -6666 is in 1/100000 second, 100000 / 6666 = 50000 / 3333.
  parse("/F-66 /A-6666", r);
  EXPECT_EQ(r.in_n, 500);
  EXPECT_EQ(r.in_d, 33);
  EXPECT_EQ(r.out_n, 50000);
  EXPECT_EQ(r.out_d, 3333);
  parse("/F30000;1001", r);
  EXPECT_EQ(r.in_n, 30000);
  EXPECT_EQ(r.in_d, 1001);
  // Factors are stored as -1000 - 1000 * factor, so 0.5 gives -1500 and 2 gives -3000, apart from
  // -1, which stays -1.
  parse("/(-0.5 /)-2", r);
  EXPECT_EQ(r.w, -1500);
  EXPECT_EQ(r.h, -3000);
  parse("/(-1 /)240", r);
  EXPECT_EQ(r.w, -1);
  EXPECT_EQ(r.h, 240);
  EXPECT_EQ(parse("movie.avi /[150 /]2 /&pal.bmp", r).substr(0, 10), "movie.avi ");
  EXPECT_EQ(r.brightness, 150u);
  // The gamma handed back is the reciprocal of the switch: 2 gives 0.5.
  EXPECT_FLOAT_EQ(r.gamma, 0.5f);
  EXPECT_STREQ(r.palette, "pal.bmp");
  // An empty line has to bring the defaults back over the values left by the previous line.
  parse("", r);
  EXPECT_EQ(r.brightness, 100u);
  EXPECT_FLOAT_EQ(r.gamma, 1.0f);
  EXPECT_EQ(r.flags, 0u);
}

}  // namespace
}  // namespace orv::test
