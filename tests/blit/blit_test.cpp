/*
 * Checks the blitter and the nearest-colour mix table against plain calculations made here. Image
 * supplies random palette indices and Surface a destination filled with a known byte. Expected
 * turns an index into the pixel value a format should hold, and the tests compare that with what
 * Blit wrote. SetPalette comes before Blit in each drawing test, because the output depends on the
 * palette.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "player/blit/blitter.h"
#include "player/blit/tables.h"

namespace orv::blit {
namespace {

struct Image {
  int width, height, pitch;
  std::vector<uint8_t> pixels;
  // The pitch rounds the width up to a multiple of 8, so 37 becomes 40 and rows carry padding that
  // must not be drawn. pixels is sized from pitch, so pitch has to stay declared before it.
  Image(int w, int h, uint32_t seed) : width(w), height(h), pitch((w + 7) & ~7), pixels(pitch * h) {
    std::mt19937 rng(seed);
    for (auto &p : pixels) p = static_cast<uint8_t>(rng());
  }
  Source source() const { return {pixels.data(), pitch, width, height}; }
  uint8_t at(int x, int y) const { return pixels[y * pitch + x]; }
};

std::array<uint8_t, 768> RandomPalette(uint32_t seed) {
  std::array<uint8_t, 768> rgb{};
  std::mt19937 rng(seed);
  for (auto &c : rgb) c = static_cast<uint8_t>(rng());
  return rgb;
}

struct Surface {
  int bpp, pitch;
  std::vector<uint8_t> bytes;
  // Twelve spare bytes per row keep the pitch different from the row's length: 37 pixels of 4
  // bytes give 160, not 148. The fill value lets a test recognise pixels that were not written.
  // bpp must stay declared before pitch, which uses it.
  Surface(SurfaceFormat f, int w, int h, uint8_t fill = 0xCD)
      : bpp(BytesPerPixel(f)), pitch(w * bpp + 12), bytes(static_cast<size_t>(pitch) * h, fill) {}
  Destination destination() { return {bytes.data(), pitch}; }
  uint32_t at(int x, int y) const {
    uint32_t v = 0;
    // Only bpp bytes are copied into a zeroed value, so narrower pixels compare as plain numbers
    // on a little-endian machine.
    std::memcpy(&v, &bytes[static_cast<size_t>(y) * pitch + x * bpp], bpp);
    return v;
  }
};

// The 8-bit format keeps the index itself and ignores the palette. The 32-bit format leaves its
// top byte zero.
uint32_t Expected(SurfaceFormat f, const std::array<uint8_t, 768> &rgb, uint8_t p) {
  switch (f) {
    case SurfaceFormat::kIndexed8: return p;
    case SurfaceFormat::kRgb565: return ToRgb565(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
    case SurfaceFormat::kRgb555: return ToRgb555(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
    case SurfaceFormat::kXrgb8888: return (rgb[3 * p] << 16) | (rgb[3 * p + 1] << 8) | rgb[3 * p + 2];
  }
  return 0;
}

constexpr SurfaceFormat kFormats[] = {SurfaceFormat::kIndexed8, SurfaceFormat::kRgb565, SurfaceFormat::kRgb555,
                                      SurfaceFormat::kXrgb8888};

// The width of 37 is odd, so code that handles pixels in even groups has some left over at the end
// of each row. Every format runs with SIMD switched off and on, and both must give the same
// pixels.
TEST(Blitter, PlainAndDoubledModesPlaceEveryPixel) {
  Image image(37, 5, 1);
  auto rgb = RandomPalette(2);
  for (SurfaceFormat f : kFormats) {
    for (bool simd : {false, true}) {
      Blitter one(f, Mode::k1x), two(f, Mode::k2x), inter(f, Mode::k2xInterlaced);
      Surface s1(f, 37, 5), s2(f, 74, 10), si(f, 74, 10);
      for (Blitter *b : {&one, &two, &inter}) {
        b->UseSimd(simd);
        b->SetPalette(rgb.data());
      }
      one.Blit(image.source(), {0, 0, 37, 5}, s1.destination());
      two.Blit(image.source(), {0, 0, 37, 5}, s2.destination());
      inter.Blit(image.source(), {0, 0, 37, 5}, si.destination());
      uint32_t untouched = 0;
      // Repeats the fill byte over one pixel's size, for example 0xCDCD for two bytes, to match
      // what at() reads from an unwritten pixel.
      std::memset(&untouched, 0xCD, s1.bpp);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 37; ++x) {
          uint32_t want = Expected(f, rgb, image.at(x, y));
          ASSERT_EQ(s1.at(x, y), want);
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) ASSERT_EQ(s2.at(2 * x + dx, 2 * y + dy), want);
          ASSERT_EQ(si.at(2 * x, 2 * y), want);
          ASSERT_EQ(si.at(2 * x + 1, 2 * y), want);
          ASSERT_EQ(si.at(2 * x, 2 * y + 1), untouched);  // odd lines are left alone
        }
      }
    }
  }
}

TEST(Blitter, SmoothingMixesLeftAndUpperNeighbours) {
  // Three entries whose averages are easy to follow in 32 bits.
  std::array<uint8_t, 768> rgb{};
  const uint8_t colours[3][3] = {{200, 0, 0}, {0, 100, 0}, {0, 0, 51}};
  std::memcpy(rgb.data(), colours, sizeof colours);
  // The random contents are replaced below by the rows 0 1 and 2 0. The pitch is 8, so the second
  // row starts at pixels[8].
  Image image(2, 2, 0);
  image.pixels[0] = 0;
  image.pixels[1] = 1;
  image.pixels[image.pitch] = 2;
  image.pixels[image.pitch + 1] = 0;
  Blitter b(SurfaceFormat::kXrgb8888, Mode::k2xSmoothing);
  b.SetPalette(rgb.data());
  Surface s(SurfaceFormat::kXrgb8888, 4, 4);
  b.Blit(image.source(), {0, 0, 2, 2}, s.destination());
  // Each component is halved before the addition, which loses low bits: entries 0 and 2 give red
  // 100 and blue 25, from 200 and 51.
  auto avg = [&](int a, int c) {
    uint32_t r = (rgb[3 * a] >> 1) + (rgb[3 * c] >> 1), g = (rgb[3 * a + 1] >> 1) + (rgb[3 * c + 1] >> 1),
             bl = (rgb[3 * a + 2] >> 1) + (rgb[3 * c + 2] >> 1);
    return (r << 16) | (g << 8) | bl;
  };
  auto col = [&](int p) { return Expected(SurfaceFormat::kXrgb8888, rgb, static_cast<uint8_t>(p)); };
  // Pixel (1, 1) = index 0, left neighbour 2, upper neighbour 1.
  EXPECT_EQ(s.at(3, 3), col(0));
  // In each doubled block the lower right keeps the pixel's own colour, the lower left mixes in
  // the left neighbour and the upper right the upper one. The upper left mixes the two neighbours
  // without the pixel itself.
  EXPECT_EQ(s.at(2, 3), avg(0, 2));
  EXPECT_EQ(s.at(3, 2), avg(0, 1));
  EXPECT_EQ(s.at(2, 2), avg(2, 1));
  // Pixel (0, 0): its own left and upper neighbour, so every quarter is its colour
  // halved and added (the lowest bits dropped).
  EXPECT_EQ(s.at(0, 0), avg(0, 0));
  EXPECT_EQ(s.at(1, 1), col(0));
  // A rectangle that starts inside the buffer reads its neighbours from outside it.
  Surface part(SurfaceFormat::kXrgb8888, 4, 4);
  // The destination position follows the source position: pixel (1, 1) lands on columns and rows 2
  // and 3, not at the origin.
  b.Blit(image.source(), {1, 1, 1, 1}, part.destination());
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) EXPECT_EQ(part.at(x, y), s.at(x, y));
}

// Brute force: every entry in order of red (stable), first of the nearest wins.
uint8_t NearestByScan(const std::array<uint8_t, 768> &rgb, int r, int g, int b) {
  std::array<int, 256> order{};
  std::iota(order.begin(), order.end(), 0);
  // Entries with equal red keep their index order. Together with the strict comparison below, this
  // settles which of several equally near entries wins.
  std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return rgb[3 * a] < rgb[3 * c]; });
  // The starting distance lies above the largest possible one, 3 * 255 * 255 = 195075, so the
  // first entry always replaces it.
  int best = -1, best_d = 1 << 30;
  for (int i : order) {
    int dr = rgb[3 * i] - r, dg = rgb[3 * i + 1] - g, db = rgb[3 * i + 2] - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

TEST(MixTable, NearestIndexMatchesAFullScanIncludingTies) {
  // A coarse palette full of duplicates and equal distances.
  std::array<uint8_t, 768> rgb{};
  std::mt19937 rng(7);
  // Five levels per component allow 125 colours for 256 entries, so duplicates are certain.
  // Midpoints such as 30, between 0 and 60, create ties.
  for (auto &c : rgb) c = static_cast<uint8_t>((rng() % 5) * 60);
  std::vector<uint8_t> mix;
  BuildNearestMixTable(rgb.data(), mix);
  for (int a = 0; a < 256; ++a) {
    // An index mixed with itself must stay itself, even if an earlier entry has the same colour.
    // The scan could return that duplicate, so the loop below skips equal pairs.
    EXPECT_EQ(mix[a * 256 + a], a);
    for (int b = 0; b < 256; b += 7) {
      if (a == b) continue;
      // Here the components are added before halving, unlike the smoothing averages above.
      int r = (rgb[3 * a] + rgb[3 * b]) / 2, g = (rgb[3 * a + 1] + rgb[3 * b + 1]) / 2,
          bl = (rgb[3 * a + 2] + rgb[3 * b + 2]) / 2;
      ASSERT_EQ(mix[a * 256 + b], NearestByScan(rgb, r, g, bl)) << a << " " << b;
    }
  }
}

TEST(Blitter, DescriptionsNameDepthModeAndSimd) {
  Blitter a(SurfaceFormat::kIndexed8, Mode::k2xSmoothing);
  EXPECT_EQ(a.Description(), "8-bit 2x Smoothing");
  Blitter b(SurfaceFormat::kRgb565, Mode::k2x);
  b.UseSimd(false);
  EXPECT_EQ(b.Description(), "16-bit 2x");
  b.UseSimd(true);
  // The suffix depends on the machine, so it is checked only where SIMD is available.
  if (SimdAvailable()) { EXPECT_EQ(b.Description(), "16-bit 2x using MMX"); }
  Blitter c(SurfaceFormat::kRgb555, Mode::k2xInterlaced);
  c.UseSimd(false);
  EXPECT_EQ(c.Description(), "16-bit 2x Interlaced");
  Blitter d(SurfaceFormat::kXrgb8888, Mode::k1x);
  EXPECT_EQ(d.Description(), "32-bit 1x");
}

TEST(Blitter, RectanglesAreClippedToTheSource) {
  Image image(8, 8, 3);
  auto rgb = RandomPalette(4);
  Blitter b(SurfaceFormat::kIndexed8, Mode::k2x);
  b.SetPalette(rgb.data());
  Surface s(SurfaceFormat::kIndexed8, 16, 16);
  // Clipping leaves columns 0 to 7 of rows 6 and 7. Doubled, they cover destination rows 12 to 15,
  // so row 11 must still hold the fill.
  b.Blit(image.source(), {-5, 6, 100, 100}, s.destination());
  EXPECT_EQ(s.at(0, 12), image.at(0, 6));
  EXPECT_EQ(s.at(15, 15), image.at(7, 7));
  EXPECT_EQ(s.at(0, 11), 0xCDu);
  b.Blit(image.source(), {9, 9, 4, 4}, s.destination());  // wholly outside: nothing
}

}  // namespace
}  // namespace orv::blit
