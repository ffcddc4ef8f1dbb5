// The file around the frames: header, tables, padding, audio chunks, palette chunks
// and the refusals of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/endian.h"
#include "vex/format/file_layout.h"
#include "vexenc_test_util.h"

namespace vexenc::testing {
namespace {

uint32_t Le32(const std::vector<uint8_t> &b, size_t at) { return orv::platform::LoadLe32(b.data() + at); }

TEST(Container, TablesRecordsAndAudioChunks) {
  const uint32_t w = 32, h = 16, frames = 4;
  const auto movie = MakeMovie(w, h, frames);
  Options o;
  o.ring_frame = true;
  o.track_info[0] = 0x40000000u | 11025;               // raw 8-bit mono
  o.track_info[2] = 0x70000000u | 22050;               // raw 16-bit stereo
  std::string error;
  auto enc = Encoder::Create(o, w, h, error);
  ASSERT_TRUE(enc) << error;
  std::vector<std::vector<uint8_t>> sound;
  for (uint32_t t = 0; t < frames; ++t) sound.push_back(std::vector<uint8_t>(5 + t * 3, static_cast<uint8_t>(t + 1)));
  for (uint32_t t = 0; t < frames; ++t) {
    AudioChunks a{};
    a[0] = sound[t];
    if (t % 2 == 0) a[2] = sound[frames - 1 - t];
    ASSERT_TRUE(enc->AddFrame(movie[t].pixels, movie[t].palette, a)) << enc->error();
  }
  const std::string path = orv::test::TempDir() + "/a.vxr";
  ASSERT_TRUE(enc->Write(path)) << enc->error();
  const auto file = ReadAll(path);
  ASSERT_EQ(file.size(), enc->bytes_written());
  EXPECT_EQ(enc->frames(), frames);

  const uint32_t records = frames + 1;
  const uint32_t tree_bytes = Le32(file, 52);
  size_t at = vexor::kHeaderBytes + 5 * records + tree_bytes;
  for (uint32_t i = 0; i < records; ++i) {
    const uint32_t size = Le32(file, vexor::kHeaderBytes + 4 * i);
    const uint8_t type = file[vexor::kHeaderBytes + 4 * records + i];
    ASSERT_EQ(size % 4, 0u);
    const uint32_t t = i < frames ? i : 0;  // the ring frame carries the first frame's sound
    const uint8_t want_type = static_cast<uint8_t>(2 | (t % 2 == 0 ? 8 : 0) | (i == 0 || i == 3 ? 1 : 0));
    EXPECT_EQ(type & 0xFE, want_type & 0xFE) << "record " << i;
    size_t p = at;
    if (type & 1) p += file[p] * 4u;
    EXPECT_EQ(Le32(file, p), sound[t].size() + 4);
    EXPECT_EQ(0, std::memcmp(&file[p + 4], sound[t].data(), sound[t].size()));
    p += sound[t].size() + 4;
    if (t % 2 == 0) {
      EXPECT_EQ(Le32(file, p), sound[frames - 1 - t].size() + 4);
      EXPECT_EQ(file[p + 4], frames - t);
    }
    at += size;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(Le32(file, 24), sound[frames - 1].size() + 4);  // largest chunk per track
  EXPECT_EQ(Le32(file, 32), sound[frames - 1].size() + 4);
  EXPECT_EQ(Le32(file, 28), 0u);
  EXPECT_EQ(Le32(file, 72), o.track_info[0]);
  EXPECT_EQ(Le32(file, 80), o.track_info[2]);

  // The decoder finds the video after the chunks and plays the frames exactly.
  const Decoded d = DecodeFile(path, frames);
  ASSERT_EQ(d.frames.size(), frames);
  for (uint32_t i = 0; i < frames; ++i) EXPECT_EQ(d.frames[i], movie[i].pixels) << i;
}

// Tree node storage, 4 bytes per node and per cache slot: a tree of n > 1 values has
// 2n - 1 nodes, one value one node, an absent tree only the slots. A movie of one
// solid colour uses only the type tree.
TEST(Container, TreeSizesFollowTheTreesWritten) {
  Picture p;
  p.pixels.assign(16 * 16, 7);
  const std::string path = orv::test::TempDir() + "/s.vxr";
  ASSERT_EQ(Encode({p, p}, 16, 16, Options{}, path), "");
  const auto file = ReadAll(path);
  EXPECT_EQ(Le32(file, 56), 12u);  // mask
  EXPECT_EQ(Le32(file, 60), 12u);  // colour
  EXPECT_EQ(Le32(file, 64), 12u);  // full
  EXPECT_EQ(Le32(file, 68), 24u);  // type: solid run and skip run
  const Decoded d = DecodeFile(path, 2);
  ASSERT_EQ(d.frames.size(), 2u);
  EXPECT_EQ(d.frames[1], p.pixels);

  // One frame of one solid run: a type tree of one value needs its leaf and the three
  // cache slots.
  ASSERT_EQ(Encode({p}, 16, 16, Options{}, path), "");
  EXPECT_EQ(Le32(ReadAll(path), 68), 16u);
  EXPECT_EQ(DecodeFile(path, 1).frames.at(0), p.pixels);
}

TEST(Palette, ShownComponentsRoundToTheNearestStoredValue) {
  EXPECT_EQ(Expand6(0), 0);
  EXPECT_EQ(Expand6(16), 65);
  EXPECT_EQ(Expand6(63), 255);
  for (int v = 0; v < 256; ++v) {
    const int shown = Expand6(Nearest6(static_cast<uint8_t>(v)));
    for (int c = 0; c < 64; ++c) EXPECT_LE(std::abs(shown - v), std::abs(Expand6(c) - v)) << v;
  }
}

struct PaletteCase {
  const char *name;
  void (*change)(Palette &);
  size_t chunk_bytes;  // with length byte and padding
};

// The chunk is the shortest mix: a keep code covers up to 128 entries, a copy code up
// to 64 from anywhere in the held palette, a new colour takes 3 bytes.
TEST(Palette, ChunksAreTheShortestMix) {
  const PaletteCase cases[] = {
      {"one new colour", [](Palette &p) { p[3 * 5] ^= 0x80; }, 8},  // keep 5, new, keep 128, keep 122
      {"shifted by one", [](Palette &p) { std::rotate(p.begin(), p.begin() + 3, p.end()); }, 12},  // 4 copies, 1 copy
      {"all new", [](Palette &p) { for (auto &c : p) c = static_cast<uint8_t>(~c); }, 772},
  };
  const Palette held = ShownPalette(RampPalette());
  for (const PaletteCase &c : cases) {
    Palette next = held;
    c.change(next);
    next = ShownPalette(next);
    const auto chunk = PaletteChunk(held, next);
    EXPECT_EQ(chunk.size(), c.chunk_bytes) << c.name;
    EXPECT_EQ(chunk.size(), chunk[0] * 4u) << c.name;
    // The decoder agrees (a one-frame movie whose only palette change is this one).
    Picture a, b;
    a.pixels.assign(16, 1);
    b.pixels = a.pixels;
    a.palette = held;
    b.palette = next;
    const std::string path = orv::test::TempDir() + "/p.vxr";
    ASSERT_EQ(Encode({a, b}, 4, 4, Options{}, path), "");
    const Decoded d = DecodeFile(path, 2);
    ASSERT_EQ(d.palettes.size(), 2u);
    EXPECT_EQ(d.palettes[1], next) << c.name;
  }
  EXPECT_TRUE(PaletteChunk(held, held).empty());
}

TEST(Refusals, BadSizesFramesAndOptions) {
  std::string error;
  EXPECT_FALSE(Encoder::Create(Options{}, 0, 8, error));
  EXPECT_NE(error.find("empty"), std::string::npos);
  EXPECT_FALSE(Encoder::Create(Options{}, 8, kMaxSide + 1, error));
  Options bad;
  bad.quality = -1;
  EXPECT_FALSE(Encoder::Create(bad, 8, 8, error));

  auto enc = Encoder::Create(Options{}, 8, 8, error);
  ASSERT_TRUE(enc);
  const std::string path = orv::test::TempDir() + "/r.vxr";
  EXPECT_FALSE(enc->Write(path));
  EXPECT_EQ(enc->error(), "no frames to write");
  EXPECT_FALSE(std::filesystem::exists(path));
  std::vector<uint8_t> pixels(63), palette(768);
  EXPECT_FALSE(enc->AddFrame(pixels, palette));
  pixels.resize(64);
  AudioChunks audio{};
  audio[1] = pixels;
  EXPECT_FALSE(enc->AddFrame(pixels, palette, audio));  // no such track
  EXPECT_TRUE(enc->AddFrame(pixels, palette));
  const std::string nowhere = orv::test::TempDir() + "/no/such/dir/r.vxr";
  EXPECT_FALSE(enc->Write(nowhere));
  EXPECT_EQ(enc->error(), "cannot write " + nowhere + ": No such file or directory");
}

}  // namespace
}  // namespace vexenc::testing
