// Mapping frames to palette indices: the remap table's search order and tie rules, and
// the 6-bit lookup cache.
#include <gtest/gtest.h>

#include <vector>

#include "orvutil/picture/palette_mapper.h"

namespace orv::picture {
namespace {

std::vector<uint8_t> Grey(uint8_t level) { return std::vector<uint8_t>(768, level); }

void Set(std::vector<uint8_t> &pal, int index, uint8_t r, uint8_t g, uint8_t b) {
  pal[3 * index] = r;
  pal[3 * index + 1] = g;
  pal[3 * index + 2] = b;
}

TEST(Remap, EqualColoursPreferTheSameIndexThenTheNearestIndex) {
  auto source = Grey(0), palette = Grey(9);
  Set(source, 3, 50, 50, 50);
  Set(source, 200, 50, 50, 50);
  Set(palette, 2, 50, 50, 50);
  Set(palette, 3, 50, 50, 50);
  Set(palette, 100, 50, 50, 50);
  PaletteWindow all{0, 256};
  EXPECT_EQ(PaletteMapper::NearestForIndex(3, source.data(), palette.data(), all), 3);
  // Outside the window's same-index entry: score 256 * 0 + |200 - e|, so 100 wins.
  EXPECT_EQ(PaletteMapper::NearestForIndex(200, source.data(), palette.data(), all), 100);
  // Index outside the window: the search starts at the window's first entry.
  EXPECT_EQ(PaletteMapper::NearestForIndex(3, source.data(), palette.data(), PaletteWindow{50, 100}), 100);
  // A colour difference of 1 outweighs any index distance.
  Set(source, 7, 51, 50, 50);
  Set(palette, 250, 51, 50, 50);
  EXPECT_EQ(PaletteMapper::NearestForIndex(7, source.data(), palette.data(), all), 250);
}

TEST(Remap, MapsIndexedRowsIncludingNibbles) {
  auto source = Grey(0), palette = Grey(0);
  for (int i = 0; i < 256; ++i) {
    Set(source, i, uint8_t(i), 0, 0);
    Set(palette, 255 - i, uint8_t(i), 0, 0);
  }
  PaletteMapper m;
  m.BuildRemap(source.data(), palette.data(), PaletteWindow{0, 256});
  const uint8_t eight[] = {0, 1, 254};
  uint8_t out[3];
  m.MapIndexed(FrameView{eight, 3, 3, 1, 8, source.data()}, Rect{0, 0, 3, 1}, out, 3);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 254);
  EXPECT_EQ(out[2], 1);
  const uint8_t four[] = {0x21, 0x0F};
  m.MapIndexed(FrameView{four, 2, 3, 1, 4, source.data()}, Rect{0, 0, 3, 1}, out, 3);
  EXPECT_EQ(out[0], 254);
  EXPECT_EQ(out[1], 253);
  EXPECT_EQ(out[2], 240);
}

TEST(LookupCache, NearestAtSixBitsLowerIndexOnTies) {
  auto palette = Grey(0);
  Set(palette, 10, 255, 0, 0);
  Set(palette, 11, 252, 0, 0);  // the same colour at 6 bits
  Set(palette, 12, 0, 0, 255);
  PaletteWindow window{10, 3};
  EXPECT_EQ(PaletteMapper::NearestForCode6((63u << 12), palette.data(), window), 10);
  EXPECT_EQ(PaletteMapper::NearestForCode6(40u, palette.data(), window), 12);

  PaletteMapper m;
  m.ClearCache();
  const uint8_t pixels32[] = {0, 0, 250, 0, 200, 0, 0, 0};  // red 250; blue 200
  uint8_t out[2];
  m.MapTrueColour(FrameView{pixels32, 8, 2, 1, 32, nullptr}, Rect{0, 0, 2, 1}, palette.data(), window, out, 2);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 12);
  // The cache remembers until cleared, even if the palette changes behind its back.
  Set(palette, 12, 255, 0, 0);
  m.MapTrueColour(FrameView{pixels32, 8, 2, 1, 32, nullptr}, Rect{0, 0, 2, 1}, palette.data(), window, out, 2);
  EXPECT_EQ(out[1], 12);
  m.ClearCache();
  m.MapTrueColour(FrameView{pixels32, 8, 2, 1, 32, nullptr}, Rect{0, 0, 2, 1}, palette.data(), window, out, 2);
  EXPECT_EQ(out[1], 10);
  // 5-5-5 components are doubled: blue 31 -> 62.
  const uint8_t pixels16[] = {0x1F, 0x00};
  m.MapTrueColour(FrameView{pixels16, 2, 1, 1, 16, nullptr}, Rect{0, 0, 1, 1}, palette.data(), window, out, 1);
  EXPECT_EQ(out[0], 10);  // nearest to (0, 0, 62) among red, red, red
  // An indexed frame through the cache looks up its palette's colour.
  auto source = Grey(0);
  Set(source, 7, 0, 0, 250);
  const uint8_t pixels8[] = {7};
  m.MapTrueColour(FrameView{pixels8, 1, 1, 1, 8, source.data()}, Rect{0, 0, 1, 1}, palette.data(), window, out, 1);
  EXPECT_EQ(out[0], 10);
}

}  // namespace
}  // namespace orv::picture
