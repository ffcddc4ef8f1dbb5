// Frames shared between palette building and delivery: the store itself, and 8-bit
// deliveries whose frames come partly or wholly from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "orvutil/input/gfile_fixtures.h"
#include "orvutil/input/shared_frames.h"
#include "support/media.h"

namespace orv::test {
namespace {

using gfile::AxisPlacement;
using gfile::SharedFrame;
using gfile::SharedFrames;

picture::FrameView Solid(std::vector<uint8_t> &pixels, uint32_t width, uint32_t height, uint8_t value) {
  pixels.assign(size_t{width} * height * 4, value);
  return picture::FrameView{pixels.data(), static_cast<ptrdiff_t>(width) * 4, width, height, 32, nullptr};
}

TEST(SharedFrames, HandsOverTheVisiblePartOfMatchingFramesInOrder) {
  SharedFrames store;
  std::vector<uint8_t> a, b;
  const picture::PictureSettings plain, brighter{0, 0, 120, 1.0f, 0};
  AxisPlacement px{1, 2, 3, 4}, py;
  a = std::vector<uint8_t>(8 * 4 * 4);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i);
  const picture::FrameView first{a.data(), 32, 8, 4, 32, nullptr};
  store.Keep(1, plain, first, {2, 1, 3, 2}, px, py, 24, 77);
  store.Keep(1, plain, Solid(b, 8, 4, 9), {0, 0, 8, 4}, px, py, 24, 0);  // not after the last: ignored
  store.Keep(2, brighter, Solid(b, 8, 4, 5), {0, 0, 8, 4}, px, py, 24, 0);
  store.Keep(3, plain, Solid(b, 8, 4, 6), {0, 0, 8, 4}, px, py, 8, 0);  // an indexed input frame: not kept
  store.Keep(4, plain, Solid(b, 8, 4, 7), {0, 0, 8, 4}, px, py, 32, 0);
  EXPECT_EQ(store.Bytes(), (3 * 2 + 2 * 32) * 4u);

  SharedFrame got;
  ASSERT_TRUE(store.Take(1, plain, got));
  EXPECT_EQ(got.view.width, 3u);
  EXPECT_EQ(got.view.height, 2u);
  EXPECT_EQ(got.data_size, 77u);
  EXPECT_EQ(got.place_x.shift, 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(got.view.Row(y)[x], a[(1 + y) * 32 + 8 + x]) << x << "," << y;
  }
  EXPECT_FALSE(store.Take(2, plain, got));  // made with other settings: dropped
  EXPECT_FALSE(store.Take(3, plain, got));
  ASSERT_TRUE(store.Take(4, plain, got));
  EXPECT_EQ(got.view.Row(3)[31], 7);
  EXPECT_EQ(store.Bytes(), 0u);
}

TEST(SharedFrames, KeepsNoMoreThanItsBudget) {
  SharedFrames store;
  std::vector<uint8_t> big;
  const uint32_t side = 1024;  // 4 MiB a frame
  const picture::FrameView frame = Solid(big, side, side, 1);
  uint64_t kept = 0;
  for (uint64_t n = 1; n <= 40; ++n) store.Keep(n, {}, frame, {0, 0, side, side}, {}, {}, 24, 0);
  EXPECT_LE(store.Bytes(), SharedFrames::kBudgetBytes);
  SharedFrame got;
  for (uint64_t n = 1; n <= 40; ++n) kept += store.Take(n, {}, got);
  EXPECT_EQ(kept, SharedFrames::kBudgetBytes / (size_t{side} * side * 4));
}

uint64_t Fnv(uint64_t hash, const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

// Every frame and palette of an 8-bit delivery with computed palettes, as one number.
uint64_t DeliveryHash(const std::string &name, const OpenOptions &o) {
  GFile *g = Open(name, o);
  if (!g) return 0;
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint32_t f = 0; f < g->output_frames; ++f) {
    if (GFileGet(g, 0, 0, 100, 1.0f, 0) != 1) break;
    for (uint32_t y = 0; y < g->canvas_height; ++y) {
      hash = Fnv(hash, g->output_buffer + size_t{y} * g->output_pitch, static_cast<uint32_t>(g->canvas_width));
    }
    hash = Fnv(hash, g->palette, sizeof g->palette);
  }
  GFileClose(g);
  return hash;
}

// The numbers were taken with every frame read and scaled by delivery itself: frames
// handed over must give the same bytes, whether all of a palette's frames fit the
// store or only some (delivery then reads the rest itself).
TEST(SharedFrames, DeliveryGivesTheSameBytesAsReadingEveryFrameAgain) {
  const std::string dir = TempDir();
  for (uint32_t n = 0; n < 12; ++n) {
    Picture p = TrueColourPicture(48, 32, 3);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(p.pixels[i] * (n + 1) + 13 * n);
    char name[32];
    std::snprintf(name, sizeof name, "/f%02u.bmp", n);
    WriteFile(dir + name, WriteBmp(p, 24, false, false));
  }
  // A list whose entries differ in size: each frame is placed on its own.
  Picture big = TrueColourPicture(64, 48, 3);
  WriteFile(dir + "/big.bmp", WriteBmp(big, 24, false, true));
  WriteText(dir + "/mixed.lst", dir + "/f00.bmp\n" + dir + "/big.bmp\n" + dir + "/f01.bmp\n" + dir +
                                    "/big.bmp /L2\n" + dir + "/f03.bmp\n");
  // The same pictures as an AVI movie (a reader of its own, not a list).
  OGFile *avi = OGFileCreate(nullptr, (dir + "/clip.avi").c_str(), 12, 15, 1, 48, 32, 48, nullptr, OGFILE_OVERWRITE, 0);
  ASSERT_NE(avi, nullptr);
  for (uint32_t n = 0; n < 12; ++n) {
    Picture p = TrueColourPicture(48, 32, 3);
    std::vector<uint32_t> pixels(48 * 32);
    for (size_t i = 0; i < pixels.size(); ++i) {
      uint8_t c[3];
      for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(p.pixels[3 * i + k] * (n + 1) + 13 * n);
      pixels[i] = c[0] | c[1] << 8 | uint32_t{c[2]} << 16;
    }
    OGFilePut(avi, pixels.data(), nullptr);
  }
  ASSERT_NE(OGFileClose(avi), 0u);
  struct Case {
    const char *what;
    const char *name;
    OpenOptions options;
    uint64_t hash;
  } cases[] = {
      {"scaled, placed, every other frame, from the third", "/f??.bmp*0-11",
       {2, 30, 1, 15, 1, 96, 64, 8, -2, 80, 60, 3, 0, 3}, 0x916b8090c3c6bb18},
      {"larger than the store holds", "/f??.bmp*0-11", {2 | GFILE_BOX_KERNEL, 0, 0, 0, 0, 2048, 2048, 0, 0, 0, 0, 0, 7, 7}, 0xb57690e4cfc614b8},
      {"one still shown for several frames", "/f05.bmp", {2, 4, 1, 12, 1, 64, 40, 0, 0, 0, 0, 0, 0, 2}, 0xd0a4e3ebd3c6f87d},
      {"a list of pictures of two sizes", "/mixed.lst", {2, 0, 0, 0, 0, 0, 0, -4, 3, 80, 60, 0, 0, 3}, 0x0f0ddd0f3ec5bfe1},
      {"a movie, scaled, every other frame", "/clip.avi", {2, 30, 1, 15, 1, 64, 40, 0, 0, 0, 0, 2, 0, 4}, 0x2237dfca70c46abe},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DeliveryHash(dir + c.name, c.options), c.hash) << c.what;
  }
}

}  // namespace
}  // namespace orv::test
