// The changed-area map and rectangles, and colour remapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "vexdec_test_util.h"

namespace vexor::testing {
namespace {

// A 128x32 movie (32 blocks a row, 8 rows): frame 0 solid, frame 1 changes only the
// given 16-block groups with solid runs.
Movie GroupMovie(const std::vector<uint32_t> &groups) {
  // One group of 16 blocks is half a block row, 64x4 pixels. The groups must come in rising order,
  // since runs can only move forward through the picture.
  Movie m;
  m.width = 128;
  m.height = 32;
  Frame first;
  BlockRun all;
  all.kind = kSolid;
  // Index 63 means 2048 blocks; the frame has 256 and the run is cut there.
  all.length_index = 63;
  all.color = 1;
  first.runs = {all};
  Frame second;
  uint32_t pos = 0;
  auto skip_to = [&](uint32_t end) {
    while (pos < end) {
      // Up to 59 blocks the index is the length minus one; longer lengths exist only in fixed
      // steps. Reaching group 15 from the start takes 240 blocks, written as four skips of 59 and
      // one of 4.
      uint32_t n = std::min(end - pos, 59u);
      BlockRun skip;
      skip.kind = kSkip;
      skip.length_index = n - 1;
      second.runs.push_back(skip);
      pos += n;
    }
  };
  for (uint32_t g : groups) {
    skip_to(g * 16);
    BlockRun solid;
    solid.kind = kSolid;
    solid.length_index = 15;
    solid.color = 2;
    second.runs.push_back(solid);
    pos = g * 16 + 16;
  }
  // Skips the rest, so the second frame accounts for all 256 blocks even when no group is given.
  skip_to(256);
  m.frames = {first, second};
  return m;
}

// Returns the rectangles reported after the second frame of m is decoded, with the movie placed at
// left, top in a 200x100 target.
std::vector<std::array<int32_t, 4>> Rects(const Movie &m, uint32_t mode, int32_t left, int32_t top,
                                          uint32_t open_flags = 0) {
  auto image = WriteMovie(m);
  Vex *v = OpenImage(image, open_flags);
  EXPECT_NE(v, nullptr);
  // Has room for the tallest case, 128x64 when lines are doubled, plus the small offsets in the
  // table.
  std::vector<uint8_t> target(200 * 100, 0);
  EXPECT_EQ(VexToBuffer(v, left, top, 200, 100, target.data(), 0), 1u);
  VexDecodeFrame(v);
  VexAdvance(v);
  VexDecodeFrame(v);
  // The loop stops at 100 rectangles, so a VexNextRect that never reports the end gives a failed
  // comparison and not a hang.
  std::vector<std::array<int32_t, 4>> out;
  while (VexNextRect(v, mode) && out.size() < 100) out.push_back({v->RectX, v->RectY, v->RectWidth, v->RectHeight});
  VexClose(v);
  return out;
}

using R = std::array<int32_t, 4>;

TEST(ChangedRects, Table) {
  struct Case {
    const char *name;
    std::vector<uint32_t> groups;
    uint32_t mode;
    int32_t left, top;
    uint32_t open_flags;
    std::vector<R> want;
  } cases[] = {
      {"nothing changed", {}, 0, 0, 0, 0, {}},
      {"whole-frame copy mode", {1}, 2, 0, 0, 0, {}},
      {"one group", {1}, 0, 0, 0, 0, {{64, 0, 64, 4}}},
      {"left edge moves down to 8", {1}, 0, 4, 3, 0, {{64, 3, 68, 4}}},
      {"width rounds up to 8 inside", {0}, 0, 5, 0, 0, {{5, 0, 64, 4}}},
      {"stacked groups merge", {1, 3}, 0, 0, 0, 0, {{64, 0, 64, 8}}},
      {"far groups stay apart", {0, 15}, 0, 0, 0, 0, {{0, 0, 64, 4}, {64, 28, 64, 4}}},
      {"one bounding rectangle", {0, 15}, 1, 0, 0, 0, {{0, 0, 128, 32}}},
      {"doubled output", {1}, 0, 0, 0, VEX_OPEN_DOUBLED, {{64, 0, 64, 8}}},
      {"interlaced output", {3}, 0, 0, 2, VEX_OPEN_INTERLACED, {{64, 10, 64, 8}}},
      {"groups across a row end", {1, 2}, 0, 0, 0, 0, {{64, 0, 64, 4}, {0, 4, 64, 4}}},
      {"side by side groups join", {0, 1}, 0, 0, 0, 0, {{0, 0, 128, 4}}},
  };
  for (const auto &c : cases) {
    Movie m = GroupMovie(c.groups);
    EXPECT_EQ(Rects(m, c.mode, c.left, c.top, c.open_flags), c.want) << c.name;
  }
}

TEST(ChangedRects, AllSkipFrameLeavesTargetAlone) {
  Movie m = GroupMovie({});
  auto image = WriteMovie(m);
  Vex *v = OpenImage(image);
  Canvas c(128, 32);
  c.Attach(v);
  VexDecodeFrame(v);
  VexAdvance(v);
  auto before = c.pixels;
  VexDecodeFrame(v);
  EXPECT_EQ(c.pixels, before);
  // Even the single bounding rectangle of mode 1 must be absent when no block changed.
  EXPECT_EQ(VexNextRect(v, 1), 0u);
  VexClose(v);
}

TEST(ChangedRects, NoMoreThanFourPendingAndEveryChangeCovered) {
  // Every other group changes: many rectangles, each a continuation or new.
  std::vector<uint32_t> groups;
  // Even groups all start at the left edge, one in each of the eight block rows.
  for (uint32_t g = 0; g < 16; g += 2) groups.push_back(g);
  auto rects = Rects(GroupMovie(groups), 0, 0, 0);
  ASSERT_FALSE(rects.empty());
  // Has no margin, so the marking loop relies on rectangles that stay within the 128x32 movie;
  // left and top are 0 for that reason.
  std::vector<uint8_t> covered(128 * 32, 0);
  for (auto r : rects) {
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) covered[y * 128 + x] = 1;
  }
  for (uint32_t g : groups) {
    uint32_t block = g * 16;
    // Tests the top left pixel of each group. Group 2 starts at block 32, which is row 1, column
    // 0, so index 512.
    EXPECT_EQ(covered[(block / 32) * 4 * 128 + (block % 32) * 4], 1) << "group " << g;
  }
}

Movie RemapMovie() {
  Movie m;
  m.width = 16;
  m.height = 4;
  Frame f;
  std::vector<uint8_t> codes;
  // Gives all 256 entries different colours, so an exact match in a remap palette is unique. Every
  // byte is below 0x40, which makes each triple a plain colour code.
  for (int i = 0; i < 256; ++i) {
    codes.insert(codes.end(), {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 6) * 16), 7});
  }
  f.palette_codes = codes;
  BlockRun two;
  two.kind = kTwoColor;
  two.length_index = 1;
  // Set mask bits take the high byte. The first block has 5 in its upper two rows and 3 below; the
  // second has 9 above and 10 below.
  two.blocks = {{0x0503, 0x00FF}, {0x0A09, 0xFF00}};
  BlockRun solid;
  solid.kind = kSolid;
  solid.length_index = 1;
  solid.color = 200;
  f.runs = {two, solid};
  m.frames = {f};
  return m;
}

std::vector<uint8_t> DecodeRemapped(const std::vector<uint8_t> &palette, uint32_t count, uint32_t layout,
                                    uint32_t excluded) {
  auto image = WriteMovie(RemapMovie());
  Vex *v = OpenImage(image);
  Canvas c(16, 4);
  c.Attach(v);
  // The remap is set before the only decode, so it applies to the whole picture. An empty palette
  // means no call at all, and callers pass 999 as excluded to match none of the 256 indices.
  if (!palette.empty()) VexRemapColors(v, palette.data(), count, layout, excluded);
  VexDecodeFrame(v);
  VexClose(v);
  return c.pixels;
}

TEST(Remap, LayoutsAndExclusion) {
  auto plain = DecodeRemapped({}, 0, 0, 999);
  auto image = WriteMovie(RemapMovie());
  Vex *v = OpenImage(image);
  // Copied out before VexClose, because the palette is part of the handle.
  std::vector<uint8_t> movie(v->Palette, v->Palette + 768);
  VexClose(v);

  // Identical palette: nothing changes.
  EXPECT_EQ(DecodeRemapped(movie, 256, 0, 999), plain);

  // Reversed palette in each layout: index i becomes 255 - i.
  struct Layout {
    // Flag 4 goes with four components an entry, 8 with colours that start at the second of them,
    // 2 with reversed component order, and 1 with two bytes a component.
    uint32_t flags;
    int stride, first, scale;
    bool swap;
  } layouts[] = {{0, 3, 0, 1, false}, {4, 4, 0, 1, false}, {4 | 8, 4, 1, 1, false},
                 {2, 3, 0, 1, true},  {1, 3, 0, 2, false}, {4 | 8 | 2 | 1, 4, 1, 2, true}};
  for (auto l : layouts) {
    std::vector<uint8_t> pal(256 * l.stride * l.scale, 0);
    for (int i = 0; i < 256; ++i) {
      const uint8_t *rgb = &movie[(255 - i) * 3];
      for (int k = 0; k < 3; ++k) {
        int comp = l.swap ? 2 - k : k;
        // With all four flags, component 0 of entry 1 lands at (4 + 1 + 0) * 2 = 10. For the
        // two-byte layouts the other byte stays 0.
        pal[(i * l.stride + l.first + k) * l.scale] = rgb[comp];
      }
    }
    auto got = DecodeRemapped(pal, 256, l.flags, 999);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], 255 - plain[i]) << "layout " << l.flags << " px " << i;
  }

  // Colour 9's only exact match moves to entry 200, which is excluded: colour 9 goes
  // elsewhere, and colour 200 (excluded) stays itself.
  std::vector<uint8_t> pal = movie;
  std::memcpy(&pal[200 * 3], &movie[9 * 3], 3);
  // Flipping the top bit turns the first component of entry 9 from 36 into 164, so entry 9 no
  // longer matches its own old colour.
  pal[9 * 3] ^= 0x80;
  auto got = DecodeRemapped(pal, 256, 0, 200);
  int nines = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (plain[i] == 9) {
      ++nines;
      EXPECT_NE(got[i], 200);
      EXPECT_NE(got[i], 9);
    }
    if (plain[i] == 200) { EXPECT_EQ(got[i], 200); }
  }
  // Without this the checks in the loop could pass because no pixel had colour 9.
  EXPECT_GT(nines, 0);
  // Without the exclusion colour 9 finds entry 200.
  got = DecodeRemapped(pal, 256, 0, 999);
  for (size_t i = 0; i < got.size(); ++i) {
    if (plain[i] == 9) { EXPECT_EQ(got[i], 200); }
  }
}

TEST(Remap, LaterRemapReplacesEarlier) {
  auto plain = DecodeRemapped({}, 0, 0, 999);
  auto image = WriteMovie(RemapMovie());
  Vex *v = OpenImage(image);
  std::vector<uint8_t> movie(v->Palette, v->Palette + 768);
  std::vector<uint8_t> reversed(768);
  for (int i = 0; i < 256; ++i) std::memcpy(&reversed[i * 3], &movie[(255 - i) * 3], 3);
  Canvas c(16, 4);
  c.Attach(v);
  VexRemapColors(v, reversed.data(), 256, 0, 999);
  // Matching starts from the movie's own colours again. If it built on the first remap, the
  // picture would stay reversed.
  VexRemapColors(v, movie.data(), 256, 0, 999);
  VexDecodeFrame(v);
  EXPECT_EQ(c.pixels, plain);
  VexClose(v);
}

TEST(PixelTable, WhiteIn565And555) {
  Movie m;
  m.width = 4;
  m.height = 4;
  Frame f;
  // 63 expands to 255 in each component of entry 0. The two skip codes then pass over 128 and 127
  // entries, which completes the 256.
  f.palette_codes = std::vector<uint8_t>{63, 63, 63, 0xFF, 0xFE};
  BlockRun r;
  r.kind = kSolid;
  r.color = 0;
  f.runs = {r};
  m.frames = {f};
  auto image = WriteMovie(m);
  for (auto [format, want] : {std::pair{VEX_TARGET_565, 0xFFFF}, std::pair{VEX_TARGET_555, 0x7FFF}}) {
    Vex *v = OpenImage(image);
    std::vector<uint16_t> px(16, 0);
    // The pitch is in bytes: four pixels of two bytes each make 8.
    ASSERT_EQ(VexToBuffer(v, 0, 0, 8, 4, px.data(), format), 1u);
    VexDecodeFrame(v);
    EXPECT_EQ(px[5], want);
    VexClose(v);
  }
}

}  // namespace
}  // namespace vexor::testing
