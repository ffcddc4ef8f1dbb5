// Point filters, deinterlacing, the 24-bit conversion and the row widening.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "orvutil/picture/colour_tables.h"
#include "orvutil/picture/deinterlace.h"
#include "orvutil/picture/gradient_dither.h"
#include "orvutil/picture/palette_mapper.h"
#include "orvutil/picture/pipeline.h"
#include "orvutil/picture/point_filters.h"
#include "orvutil/picture/row_expand.h"

namespace orv::picture {
namespace {

// Treats the pixel as a whole picture of one row, so 4 bytes is the pitch on both sides. Each call
// builds its own PointFilters, so nothing carries over between cases.
uint32_t Filter(uint32_t pixel, const PictureSettings &s, SimdLevel simd = SimdLevel::kNone) {
  PointFilters f(s);
  uint32_t out = 0;
  f.Run(reinterpret_cast<const uint8_t *>(&pixel), 4, reinterpret_cast<uint8_t *>(&out), 4, 1, 1, simd);
  return out;
}

// Leaves softening at its default. The values 0, 100, 1 and 0 are neutral, so a case can switch on
// one filter at a time.
PictureSettings With(uint32_t levels, uint32_t brightness, float gamma, uint32_t threshold) {
  PictureSettings s;
  s.levels = levels;
  s.brightness = brightness;
  s.gamma = gamma;
  s.threshold = threshold;
  return s;
}

struct FilterCase {
  const char *what;
  PictureSettings settings;
  uint32_t in, out;
};

TEST(PointFilters, Cases) {
  // Results are truncated: levels 64 stretches 64..191 to 0..255, so 128 gives 64 * 255 / 127 =
  // 128.5, stored as 128. The threshold blackens a pixel only when no component exceeds it, so
  // (17, 0, 0) survives 16. Two cases pin the order of steps: gamma 2 takes 70 to 70 * 70 / 255 =
  // 19, which is under 20 while 70 itself is not; halving 191 before the levels step would give 62
  // instead of 127.
  const FilterCase cases[] = {
      {"levels 64: 64 -> 0, 191 -> 255, 128 -> 128", With(64, 100, 1, 0), Pack(64, 191, 128, 7), Pack(0, 255, 128, 7)},
      {"levels above 128 act as 128", With(500, 100, 1, 0), Pack(127, 126, 200), Pack(255, 0, 255)},
      {"brightness 50 halves", With(0, 50, 1, 0), Pack(255, 101, 1, 9), Pack(127, 50, 0, 9)},
      {"brightness 300 saturates from 85", With(0, 300, 1, 0), Pack(85, 84, 0), Pack(255, 252, 0)},
      {"threshold 16 blackens (16, 16, 16)", With(0, 100, 1, 16), Pack(16, 16, 16, 0xAB), Pack(0, 0, 0, 0xAB)},
      {"threshold 16 keeps (17, 0, 0)", With(0, 100, 1, 16), Pack(17, 0, 0), Pack(17, 0, 0)},
      {"gamma 2 darkens mid grey", With(0, 100, 2, 0), Pack(128, 255, 0), Pack(64, 255, 0)},
      {"gamma within 0.0001 of 1 is neutral", With(0, 100, 1.00005f, 0), Pack(1, 2, 3), Pack(1, 2, 3)},
      {"threshold sees the gamma result", With(0, 100, 2, 20), Pack(70, 70, 70), Pack(0, 0, 0)},
      {"levels before brightness", With(64, 50, 1, 0), Pack(191, 64, 128), Pack(127, 0, 64)},
  };
  for (const FilterCase &c : cases) {
    EXPECT_EQ(Filter(c.in, c.settings), c.out) << c.what;
    EXPECT_EQ(Filter(c.in, c.settings, DetectedSimd()), c.out) << c.what << " (vector path)";
  }
}

// Each element is one row of a picture one pixel wide, so the vector index is the row number.
std::vector<uint32_t> RunDeinterlace(const std::vector<uint32_t> &rows, uint32_t mode) {
  std::vector<uint32_t> out(rows.size());
  Deinterlace(reinterpret_cast<const uint8_t *>(rows.data()), 4, reinterpret_cast<uint8_t *>(out.data()), 4, 1,
              static_cast<uint32_t>(rows.size()), mode);
  return out;
}

TEST(Deinterlace, FieldsAndBlending) {
  // The uneven last step exposes rounding and order. Row 3 in field 1 is (0x80 + 0xFF) / 2,
  // truncated to 0xBF. With blending, row 2 is filled from already blended neighbours, (0x50 +
  // 0xCF) / 2 = 0x8F; unblended ones would give 0x80.
  const std::vector<uint32_t> rows = {0x00000000u, 0x00000040u, 0x00000080u, 0x000000C0u, 0x000000FFu};
  // Field 1 (even rows): odd rows average their neighbours.
  EXPECT_EQ(RunDeinterlace(rows, 1), (std::vector<uint32_t>{0x00, 0x40, 0x80, 0xBF, 0xFF}));
  // Field 2 (odd rows): the top row copies the one below, the bottom row the one above.
  EXPECT_EQ(RunDeinterlace(rows, 2), (std::vector<uint32_t>{0x40, 0x40, 0x80, 0xC0, 0xC0}));
  // Field 2 blended: kept rows mix 3:1 with the row below (the last with the row above).
  // 1: (3*0x40 + 0x80)/4 = 0x50; 3: (3*0xC0 + 0xFF)/4 = 0xCF.
  EXPECT_EQ(RunDeinterlace(rows, 2 | kDeinterlaceBlend), (std::vector<uint32_t>{0x50, 0x50, 0x8F, 0xCF, 0xCF}));
  // Averages are per byte: no carry between channels.
  EXPECT_EQ(RunDeinterlace({0x01FF0001u, 0, 0x01010003u}, 1)[1], 0x01800002u);
  EXPECT_EQ(DeinterlaceModeFromFlags(0x1000 | 0x2000), 2u | kDeinterlaceBlend);
}

// Describes top-down rows without padding. The view only points into bytes, so the vector must
// outlive it.
FrameView View24(const std::vector<uint8_t> &bytes, uint32_t w, uint32_t h) {
  FrameView f;
  f.top = bytes.data();
  f.pitch = static_cast<ptrdiff_t>(w) * 3;
  f.width = w;
  f.height = h;
  f.bits = 24;
  return f;
}

TEST(GradientDither, FlatGreyIsUnchanged) {
  // 0x77 is 119, which is 7 above a multiple of 16, so any dithering would show up as 112 or 128.
  std::vector<uint8_t> grey(size_t{8} * 6 * 3, 0x77);
  GradientDither d;
  FrameView out = d.Convert(View24(grey, 8, 6), Rect{0, 0, 8, 6}, SimdLevel::kNone);
  ASSERT_EQ(out.bits, 24u);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 24; ++x) EXPECT_EQ(out.Row(y)[x], 0x77);
  }
}

TEST(GradientDither, GentleRampIsDitheredToMultiplesOf16) {
  // Red rises by 1 per column: the 3 x 3 spread is 2, doubled to 4 + a green step of
  // 2 per row gives 4 + 4 = 8, a gradient.
  const uint32_t w = 12, h = 7;
  std::vector<uint8_t> ramp(size_t{w} * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t *p = &ramp[(size_t{y} * w + x) * 3];
      // Across three columns and three rows blue varies by 0, green by 4 and red by 2. The sum of
      // 6 lies between the limits 4 and 16 used in the neighbourhood test further down.
      p[0] = 40;
      p[1] = static_cast<uint8_t>(100 + 2 * y);
      p[2] = static_cast<uint8_t>(200 + x);
    }
  }
  GradientDither d;
  FrameView out = d.Convert(View24(ramp, w, h), Rect{0, 0, w, h}, SimdLevel::kNone);
  // Edges copied.
  for (uint32_t x = 0; x < w * 3; ++x) {
    EXPECT_EQ(out.Row(0)[x], ramp[x]);
    EXPECT_EQ(out.Row(h - 1)[x], ramp[(h - 1) * w * 3 + x]);
  }
  uint32_t column = 0, row = 7;
  for (uint32_t y = 1; y + 1 < h; ++y) {
    column = (column + 7) % 8;
    EXPECT_EQ(out.Row(y)[0], 40);
    for (uint32_t x = 1; x + 1 < w; ++x) {
      row = (row + 7) % 8;
      const uint8_t *src = &ramp[(size_t{y} * w + x) * 3];
      const uint8_t *dst = out.Row(y) + 3 * x;
      uint32_t t = kGradientDither[row][column];
      if (y == 1 && x == 1) {
        EXPECT_EQ(t, kGradientDither[6][7]);
      }
      for (int c = 0; c < 3; ++c) {
        uint32_t v = src[c];
        EXPECT_EQ(dst[c] % 16, 0);
        // Blue 40 is 2 * 16 + 8, so it becomes 48 where t is below 8 and 32 elsewhere.
        EXPECT_EQ(dst[c], std::min<uint32_t>(255, 16 * (v / 16 + (t < v % 16 ? 1 : 0))));
      }
    }
  }
}

TEST(GradientDither, SharpEdgesAreNotDithered) {
  std::vector<uint8_t> pic(size_t{6} * 5 * 3, 0);
  // A step of 6 bytes is two pixels, and an 18-byte row holds exactly three such pairs, so the
  // stripes are vertical and every 3 x 3 neighbourhood spreads by 200.
  for (size_t i = 0; i < pic.size(); i += 6) pic[i] = 200;  // stripes of blue 200 / 0
  GradientDither d;
  FrameView out = d.Convert(View24(pic, 6, 5), Rect{0, 0, 6, 5}, SimdLevel::kNone);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 18; ++x) EXPECT_EQ(out.Row(y)[x], pic[y * 18 + x]);
  }
}

TEST(RowExpand, EveryFormatAndBottomUpRows) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i ^ 0x55);
  }
  // Two rows stored bottom-up: the top row is the second in memory.
  const uint8_t four[] = {0x00, 0x00, 0x21, 0x03};
  // The top pointer is on the second stored row and the pitch is negative, so row 0 is 0x21, 0x03.
  // The low nibble comes first, which gives the indices 1, 2, 3.
  FrameView f4{four + 2, -2, 3, 2, 4, palette.data()};
  uint32_t out[3];
  ExpandRow(f4, 0, 0, 3, out, false, SimdLevel::kNone);
  EXPECT_EQ(out[0], Pack(1, 254, 1 ^ 0x55));
  EXPECT_EQ(out[1], Pack(2, 253, 2 ^ 0x55));
  EXPECT_EQ(out[2], Pack(3, 252, 3 ^ 0x55));

  const uint8_t sixteen[] = {0x1F, 0x7C | 0x00};  // blue 31, red 31
  FrameView f16{sixteen, 2, 1, 1, 16, nullptr};
  ExpandRow(f16, 0, 0, 1, out, false, SimdLevel::kNone);
  // Five-bit components are multiplied by 8, so the maximum of 31 becomes 248 and not 255.
  EXPECT_EQ(out[0], Pack(248, 0, 248));

  std::vector<uint8_t> px24, px32;
  // 37 is no multiple of 4, 8 or 16, so a loop that takes pixels in such groups has a remainder to
  // finish.
  for (int i = 0; i < 37; ++i) {
    px24.insert(px24.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    px32.insert(px32.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(0xF0 | i)});
  }
  FrameView f24{px24.data(), 0, 37, 1, 24, nullptr}, f32{px32.data(), 0, 37, 1, 32, nullptr};
  for (SimdLevel simd : {SimdLevel::kNone, DetectedSimd()}) {
    std::vector<uint32_t> a(37), b(37), c(37);
    ExpandRow(f24, 0, 0, 37, a.data(), false, simd);
    ExpandRow(f32, 0, 0, 37, b.data(), false, simd);
    ExpandRow(f32, 0, 0, 37, c.data(), true, simd);
    for (uint32_t i = 0; i < 37; ++i) {
      EXPECT_EQ(a[i], Pack(3 * i, 2 * i, i));
      EXPECT_EQ(b[i], Pack(3 * i, 2 * i, i));
      EXPECT_EQ(c[i], Pack(3 * i, 2 * i, i, 0xF0 | i));
    }
  }
}

TEST(PicturePipeline, FiltersWidenIndexedFrames) {
  std::vector<uint8_t> palette(768, 0);
  palette[3 * 5] = 200;  // entry 5 is red 200
  const uint8_t pixels[] = {5, 0};
  FrameView f{pixels, 2, 2, 1, 8, palette.data()};
  PicturePipeline p;
  PictureSettings s;
  // Halving has to act on the colour 200 and not on the index 5, so the palette must be looked up
  // before the filter.
  s.brightness = 50;
  FrameView out = p.Process(f, 2, 1, s);
  ASSERT_EQ(out.bits, 32u);
  EXPECT_EQ(reinterpret_cast<const uint32_t *>(out.top)[0], Pack(100, 0, 0));
  // Nothing to do: the frame passes through untouched.
  EXPECT_EQ(p.Process(f, 2, 1, PictureSettings{}).top, pixels);
}

TEST(Wants24BitConversion, Modes) {
  // Mode 1 is accepted even with the flag off and 8 bits. In mode 0 each of the three refusals
  // breaks a single condition: 9 instead of 10, 8 bits instead of 32, flag off. Mode 2 refuses
  // what mode 0 accepts.
  EXPECT_TRUE(Wants24BitConversion(1, false, 8, 1));
  EXPECT_TRUE(Wants24BitConversion(0, true, 32, 10));
  EXPECT_FALSE(Wants24BitConversion(0, true, 32, 9));
  EXPECT_FALSE(Wants24BitConversion(0, true, 8, 100));
  EXPECT_FALSE(Wants24BitConversion(0, false, 32, 100));
  EXPECT_FALSE(Wants24BitConversion(2, true, 32, 100));
}

}  // namespace
}  // namespace orv::picture

namespace orv::picture {
namespace {

TEST(PicturePipeline, SmallFramesOfEveryKindStayInBounds) {
  // Every format, kernel and deinterlace mode on tiny sizes, with softening and filters,
  // then the 24-bit conversion and both mappings of a random visible part. The sanitizer
  // build turns any stray access into a failure.
  std::mt19937 rng(11);
  // Yields 0 to n - 1, so n must not be 0. The fixed seed makes a failing round repeatable.
  auto R = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<uint8_t> palette(768);
  for (auto &b : palette) b = static_cast<uint8_t>(rng());
  const uint32_t formats[] = {4, 8, 16, 24, 32};
  for (int round = 0; round < 300; ++round) {
    uint32_t w = 1 + R(7), h = 1 + R(7), W = 1 + R(9), H = 1 + R(9);
    uint32_t bits = formats[R(5)];
    size_t row_bytes = (size_t{w} * bits + 7) / 8;
    std::vector<uint8_t> pixels(row_bytes * h);
    for (auto &b : pixels) b = static_cast<uint8_t>(rng());
    bool bottom_up = R(2);
    FrameView f{bottom_up ? pixels.data() + row_bytes * (h - 1) : pixels.data(),
                bottom_up ? -static_cast<ptrdiff_t>(row_bytes) : static_cast<ptrdiff_t>(row_bytes),
                w, h, bits, palette.data()};
    PicturePipeline p({static_cast<Kernel>(R(3)), R(16)});
    PictureSettings s{static_cast<uint32_t>(rng()), R(200), R(400), 0.5f + static_cast<float>(R(3)) * 0.5f,
                      R(40)};
    FrameView out = p.Process(f, W, H, s);
    ASSERT_NE(out.top, nullptr);
    Rect visible{R(out.width), R(out.height), 0, 0};
    // Never empty and never past the frame: x is below the width, so at least one column is left.
    visible.width = 1 + R(out.width - visible.x);
    visible.height = 1 + R(out.height - visible.y);
    FrameView d = out.bits == 4 ? out : p.ConvertTo24(out, visible);
    std::vector<uint8_t> mapped(size_t{W} * H);
    PaletteMapper mapper;
    if (out.Indexed()) {
      mapper.BuildRemap(palette.data(), palette.data(), PaletteWindow{R(256), R(300)});
      mapper.MapIndexed(out, visible, mapped.data(), W);
    } else {
      Rect all{0, 0, d.width, d.height};
      // A converted picture holds just the visible part and is mapped from its own origin. If the
      // conversion handed back its input, the visible rectangle still has to be applied.
      if (d.top == out.top) all = visible;
      mapper.MapTrueColour(d, all, palette.data(), PaletteWindow{R(256), R(300)}, mapped.data(), W);
    }
  }
}

}  // namespace
}  // namespace orv::picture

namespace orv::picture {
namespace {

TEST(GradientDither, PackedLanesMatchAPlainNeighbourhoodTest) {
  // Random pictures with small variations, so that both sides of the spread limits
  // occur; the reference takes minimum and maximum component by component.
  std::mt19937 rng(21);
  for (int round = 0; round < 20; ++round) {
    const uint32_t w = 3 + rng() % 20, h = 3 + rng() % 12;
    std::vector<uint8_t> pic(size_t{w} * h * 3);
    // Bytes reach at most 249 + 3 = 252 and cannot wrap. A component varies by at most 3, so the
    // sum of three runs from 0 to 9 and crosses the lower limit of 4.
    uint32_t base = rng() % 250, jitter = 1 + rng() % 4;
    for (auto &b : pic) b = static_cast<uint8_t>(base + rng() % jitter);
    GradientDither d;
    FrameView out = d.Convert(View24(pic, w, h), Rect{0, 0, w, h}, SimdLevel::kNone);
    uint32_t column = 0, row = 7;
    for (uint32_t y = 1; y + 1 < h; ++y) {
      column = (column + 7) % 8;
      for (uint32_t x = 1; x + 1 < w; ++x) {
        // Steps for each inner pixel, dithered or not, so the table entry depends on position and
        // not on content.
        row = (row + 7) % 8;
        uint32_t spread = 0;
        for (int c = 0; c < 3; ++c) {
          int lo = 255, hi = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              // Adding -1 to the unsigned y or x wraps round to the right result, because both
              // loops start at 1.
              int v = pic[((y + dy) * w + (x + dx)) * 3 + c];
              lo = std::min(lo, v);
              hi = std::max(hi, v);
            }
          }
          spread += static_cast<uint32_t>(hi - lo);
        }
        for (int c = 0; c < 3; ++c) {
          uint32_t v = pic[(size_t{y} * w + x) * 3 + c], t = kGradientDither[row][column];
          // Spreads of 5 to 15 dither. The cap matters near white: 252 is 15 * 16 + 12, and
          // rounding up gives 256.
          uint32_t want = spread > 4 && spread < 16 ? std::min<uint32_t>(255, 16 * (v / 16 + (t < v % 16))) : v;
          ASSERT_EQ(out.Row(y)[3 * x + c], want) << "round " << round << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orv::picture
