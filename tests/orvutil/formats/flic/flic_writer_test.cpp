// Writer and reader together: sequences of 8-bit frames with palette changes come back
// exactly, in the coding each frame size calls for.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "orvutil/formats/flic/flic_fixtures.h"
#include "support/media.h"

namespace orv::flic::test {
namespace {

// Builds 8-bit sequences from fixed seeds, writes them through the ORVOFlic calls and checks the
// result from two sides. Some tests read the file back through the ORVFlic calls and compare
// pixels, palettes and rates; others look at the stored bytes to see which sub-chunks and header
// words were written. Frames and palettes share one index, so both lists must have the same
// length. Each test closes its writer before it opens or reads the file.
struct Sequence {
  uint32_t width, height;
  std::vector<Bytes> frames;
  std::vector<Bytes> palettes;  // empty: no palette with that frame
};

// Bytes wrap modulo 256. Seeds 0 and 4, used by MakeSequence, differ by 4 * 31 = 124 in every
// byte, so a palette left over from the other seed cannot pass a comparison.
Bytes Palette(uint32_t seed) {
  Bytes p(768);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + seed * 31);
  return p;
}

// Frames that move a block over a gradient, with a few noisy pixels and one frame
// repeated, so every coder meets runs, literals, skips and unchanged rows.
Sequence MakeSequence(uint32_t width, uint32_t height, uint32_t count) {
  Sequence s{width, height, {}, {}};
  // Seeded by the size alone, so a size gives the same frames on each run and a failure can be
  // repeated.
  std::mt19937 random(width * 131 + height);
  Bytes frame(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x / 8 + y) & 0xFF);
  // The frame is not reset between rounds: old blocks and noise stay, and only the new block and
  // up to 20 pixels differ from the frame before.
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 3) {  // frame 3 repeats frame 2
      // The start wraps inside the frame and the loops clip the far edge. At 6 x 3 with i = 2 the
      // block starts at column 10 % 6 = 4, row 6 % 3 = 0, and covers columns 4-5 of all three
      // rows.
      const uint32_t bx = (i * 5) % width, by = (i * 3) % height;
      for (uint32_t y = by; y < std::min(height, by + 9); ++y)
        for (uint32_t x = bx; x < std::min(width, bx + 13); ++x) frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(200 + i);
      for (int n = 0; n < 20; ++n) frame[random() % frame.size()] = static_cast<uint8_t>(random());
    }
    s.frames.push_back(frame);
    s.palettes.push_back(i == 0 || i == 4 ? Palette(i) : Bytes{});
  }
  return s;
}

// An empty palette is passed as null, which tells the writer that the colours stay as they are.
// The size returned by ORVOFlicClose must equal the bytes found on disk.
std::string WriteSequence(const Sequence &s, int32_t rate, const std::string &dir) {
  const std::string name = dir + "/anim.flc";
  ORVOFlic *o = ORVOFlicCreate(name.c_str(), s.width, s.height, rate);
  EXPECT_NE(o, nullptr);
  for (size_t i = 0; i < s.frames.size(); ++i)
    EXPECT_TRUE(ORVOFlicPutNext(o, s.frames[i].data(), s.palettes[i].empty() ? nullptr : s.palettes[i].data()));
  const uint32_t size = ORVOFlicClose(o);
  EXPECT_EQ(size, ReadFile(name).size());
  return name;
}

// Compares row by row because the buffer's rows are pitch bytes apart while the frame's are
// packed: at width 702 they are 704 and 702 bytes. A failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectFrame(const ORVFlic &f, const uint8_t *buffer, const Bytes &frame, size_t index) {
  for (uint32_t y = 0; y < f.height; ++y)
    ASSERT_EQ(0, std::memcmp(buffer + static_cast<size_t>(y) * f.pitch, &frame[static_cast<size_t>(y) * f.width], f.width))
        << "frame " << index << " row " << y;
}

class FlicRoundTrip : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(FlicRoundTrip, FramesPalettesAndWrapComeBackExactly) {
  const auto [width, height] = GetParam();
  const Sequence s = MakeSequence(width, height, 8);
  const std::string name = WriteSequence(s, 70, orv::test::TempDir());
  ORVFlic *f = ORVFlicOpen(name.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->frame_count, 8u);
  // Both sides round up to a multiple of 4: 6 x 3 gives a pitch of 8 and 4 rows, 702 x 9 gives 704
  // and 12.
  EXPECT_EQ(f->pitch, (width + 3) & ~3u);
  EXPECT_EQ(f->padded_height, (height + 3) & ~3u);
  // Rates read back negative, in hundredths of a millisecond: 70 ms becomes -7000.
  EXPECT_EQ(f->frame_rate, -7000);
  PaddedBuffer buffer(*f);
  Bytes palette(768, 0);
  for (int pass = 0; pass < 2; ++pass) {  // the second pass checks the wrap
    for (size_t i = 0; i < s.frames.size(); ++i) {
      const uint32_t result = ORVFlicGetNext(f, buffer.data());
      // 2 means the frame brought new colours, 1 that it did not; the repeated frame still gives
      // 1. On the second pass frame 0 must give 2 again, though the ring frame holds no palette,
      // because the colours in force at the end are those of frame 4.
      EXPECT_EQ(result, s.palettes[i].empty() ? 1u : 2u) << i;
      if (!s.palettes[i].empty()) palette = s.palettes[i];
      ExpectFrame(*f, buffer.data(), s.frames[i], i);
      EXPECT_EQ(0, std::memcmp(ORVFlicGetPalette(f), palette.data(), 768));
    }
  }
  // PaddedBuffer starts out filled with 0xEE, so zeros here show that the reader set the margins
  // itself.
  for (uint32_t y = 0; y < f->padded_height; ++y)  // margins stay colour 0
    for (uint32_t x = 0; x < f->pitch; ++x)
      if (x >= width || y >= height) {
        ASSERT_EQ(buffer.data()[static_cast<size_t>(y) * f->pitch + x], 0);
      }
  EXPECT_TRUE(buffer.GuardIntact());

  // Goto counts frames from 1, so 5 ends on index 4. The reader has already played past it and has
  // to begin again.
  EXPECT_EQ(ORVFlicGoto(f, 5, buffer.data()), 2u);  // from the start: frames 1 and 5 set colours
  ExpectFrame(*f, buffer.data(), s.frames[4], 4);
  // Goes forward over frames 6 and 7 only, neither of which has a palette, hence 1.
  EXPECT_EQ(ORVFlicGoto(f, 7, buffer.data()), 1u);
  ExpectFrame(*f, buffer.data(), s.frames[6], 6);
  EXPECT_EQ(ORVFlicGoto(f, 100, buffer.data()), 1u);  // limited to the frame count
  EXPECT_EQ(f->frames_read, 8u);
  ExpectFrame(*f, buffer.data(), s.frames[7], 7);
  ORVFlicClose(f);
}

// Widths are all even, since the writer refuses odd ones; heights may be odd. 320 x 200 gets the
// byte delta and the others the word delta.
INSTANTIATE_TEST_SUITE_P(Sizes, FlicRoundTrip,
                         ::testing::Values(std::pair{320u, 200u}, std::pair{64u, 48u}, std::pair{6u, 3u},
                                           std::pair{2u, 1u}, std::pair{702u, 9u}));

TEST(FlicWriter, ChoosesCodingByFrameSizeAndSkipsIdenticalFrames) {
  // The third value is the expected delta kind: 12 is the byte delta, 7 the word delta.
  for (const auto &[width, height, delta] : {std::tuple{320u, 200u, 12}, std::tuple{64u, 48u, 7}}) {
    const std::string name = WriteSequence(MakeSequence(width, height, 6), 40, orv::test::TempDir());
    const auto kinds = SubChunkKinds(ReadFile(name));
    ASSERT_EQ(kinds.size(), 7u);  // six frames and the ring frame
    // The first frame has nothing to differ from, so it is stored whole: colours (4), then byte
    // runs (15).
    EXPECT_EQ(kinds[0], (std::vector<uint16_t>{4, 15}));
    EXPECT_EQ(kinds[1], (std::vector<uint16_t>{static_cast<uint16_t>(delta)}));
    EXPECT_TRUE(kinds[3].empty());  // frame 4 repeats frame 3
    EXPECT_EQ(kinds[4], (std::vector<uint16_t>{4, static_cast<uint16_t>(delta)}));
    EXPECT_EQ(kinds[6], (std::vector<uint16_t>{static_cast<uint16_t>(delta)}));  // ring: no palette
    const Bytes file = ReadFile(name);
    EXPECT_EQ(Get16(file, 6), 6u);                       // the ring frame not counted
    // Offset 84 must point just past the first frame chunk, which starts right after the 128-byte
    // header.
    EXPECT_EQ(Get32(file, 84), 128 + Get32(file, 128));  // frame 2 offset
    EXPECT_EQ(Get32(file, 0), file.size());
    // The pixel aspect words: 6 to 5 for 320 x 200, square for the other size.
    EXPECT_EQ(Get16(file, 38), width == 320 ? 6u : 1u);
    EXPECT_EQ(Get16(file, 40), width == 320 ? 5u : 1u);
  }
}

// Random pixels leave neither runs nor unchanged stretches, so coding would cost more than the 256
// plain bytes and kind 16 is expected for both frames.
TEST(FlicWriter, NoiseFallsBackToUncodedFramesAndOnlyChangedColoursAreWritten) {
  const std::string name = orv::test::TempDir() + "/noise";
  ORVOFlic *o = ORVOFlicCreate(name.c_str(), 16, 16, 100);
  ASSERT_NE(o, nullptr);
  std::mt19937 random(7);
  Bytes a(256), b(256);
  for (auto &v : a) v = static_cast<uint8_t>(random());
  for (auto &v : b) v = static_cast<uint8_t>(random());
  Bytes palette = Palette(1);
  ASSERT_TRUE(ORVOFlicPutNext(o, a.data(), palette.data()));
  // Flipping one bit of one component is enough to make entries 10, 11 and 200 count as changed.
  palette[3 * 10] ^= 1;
  palette[3 * 11 + 2] ^= 1;
  palette[3 * 200] ^= 1;
  ASSERT_TRUE(ORVOFlicPutNext(o, b.data(), palette.data()));
  ORVOFlicClose(o);
  const Bytes file = ReadFile(name + ".flc");
  EXPECT_EQ(SubChunkKinds(file)[0], (std::vector<uint16_t>{4, 16}));
  EXPECT_EQ(SubChunkKinds(file)[1], (std::vector<uint16_t>{4, 16}));
  const size_t second = 128 + Get32(file, 128);
  // Skips the 16-byte frame header to reach the colour sub-chunk. Within it, size and type take 6
  // bytes, the packet count 2, and the first packet starts at 8. That packet is 2 + 2 * 3 = 8
  // bytes, so the second starts at 16.
  const size_t colours = second + 16;
  EXPECT_EQ(Get32(file, colours), 6u + 2 + (2 + 6) + (2 + 3));  // two packets: 10-11 and 200
  EXPECT_EQ(Get16(file, colours + 6), 2u);
  EXPECT_EQ(file[colours + 8], 10);    // skip to entry 10
  EXPECT_EQ(file[colours + 9], 2);     // two entries
  EXPECT_EQ(file[colours + 16], 188);  // skip from 12 to 200
  EXPECT_EQ(Get16(file, 128 + 16 + 6), 1u);  // the first palette is one packet ...
  // 256 does not fit in the count byte, so 0 stands for it.
  EXPECT_EQ(file[128 + 16 + 9], 0);          // ... of 256 entries
}

TEST(FlicWriter, FrameRateWordsRoundTrip) {
  struct Case {
    int32_t rate;
    uint32_t speed;
    int32_t creator;
    int32_t read_back;
  };
  // A positive rate is whole milliseconds and leaves the creator word 0. A negative one is
  // hundredths: -6667 stores the truncated speed 66 and keeps the exact value in the creator word,
  // from which the reader recovers it. Rate 0 is stored as 0 and read as 200 ms.
  for (const Case c : {Case{-6667, 66, -6667, -6667}, Case{40, 40, 0, -4000}, Case{-4000, 40, -4000, -4000},
                       Case{0, 0, 0, -20000}}) {
    const std::string name = orv::test::TempDir() + "/rate.flc";
    ORVOFlic *o = ORVOFlicCreate(name.c_str(), 4, 2, c.rate);
    const Bytes frame(8, 1), palette(768, 9);
    ORVOFlicPutNext(o, frame.data(), palette.data());
    ORVOFlicClose(o);
    const Bytes file = ReadFile(name);
    EXPECT_EQ(Get32(file, 16), c.speed) << c.rate;
    EXPECT_EQ(static_cast<int32_t>(Get32(file, 26)), c.creator) << c.rate;
    ORVFlic *f = ORVFlicOpen(name.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame_rate, c.read_back) << c.rate;
    ORVFlicClose(f);
  }
}

TEST(FlicWriter, RefusesOddAndImpossibleSizesAndAddsTheExtension) {
  const std::string dir = orv::test::TempDir();
  // 16386 is even, so it is refused for its size and not for being odd.
  for (const auto &[w, h] : {std::pair{7u, 4u}, std::pair{0u, 4u}, std::pair{4u, 0u}, std::pair{16386u, 2u}})
    EXPECT_EQ(ORVOFlicCreate((dir + "/bad").c_str(), w, h, 50), nullptr) << w << "x" << h;
  ORVOFlic *o = ORVOFlicCreate((dir + "/named").c_str(), 4, 4, 50);
  ASSERT_NE(o, nullptr);
  const Bytes frame(16, 3), palette(768, 1);
  ORVOFlicPutNext(o, frame.data(), palette.data());
  ORVOFlicClose(o);
  ORVFlic *f = ORVFlicOpen((dir + "/named").c_str());  // finds named.flc
  ASSERT_NE(f, nullptr);
  char name[ORVFILE_NAME_SIZE];
  EXPECT_EQ(std::string(ORVFlicGetName(f, name)), dir + "/named.flc");
  ORVFlicClose(f);
}

}  // namespace
}  // namespace orv::flic::test
