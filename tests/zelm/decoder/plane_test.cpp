// Block types and bundle chunks: packets from the test-side writer (and a few made
// bit by bit) decoded into planes whose content is known.
#include <gtest/gtest.h>

#include <random>

#include "decoder_test_util.h"
#include "sample_movies.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/scan_tables.h"

namespace zelm::testing {
namespace {

// Each test writes blocks in raster order with a PlaneWriter, decodes the finished packet through
// a TestPlane, and compares the pixels with values worked out separately. Ramp gives 64 distinct
// values and FillPrevious a random earlier frame, so a misplaced or wrongly copied pixel shows up.
// The chunk tests build their packets bit by bit instead, to fix the exact form of a chunk. The
// last test decodes one packet along two transform paths and compares the results.
std::array<uint8_t, 64> Ramp(uint8_t start) {
  std::array<uint8_t, 64> a;
  for (int i = 0; i < 64; ++i) a[i] = static_cast<uint8_t>(start + 3 * i);
  return a;
}

// The fixed seed makes a failure repeatable. Only the previous frame is filled; the current one
// stays at zero, so a block that was never copied differs from its source.
void FillPrevious(TestPlane &p, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto &v : p.previous) v = static_cast<uint8_t>(rng());
}

TEST(PlaneBlocks, FillRawAndPatternBlocks) {
  TestPlane plane(24, 8);
  PlaneWriter w(24, 8);
  w.Fill(200);
  w.Raw(Ramp(7));
  w.Pattern(11, 99, {0x01, 0x80, 0xFF, 0x00, 0x0F, 0xF0, 0x55, 0xAA});
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  const auto raw = Ramp(7);
  const uint8_t rows[8] = {0x01, 0x80, 0xFF, 0x00, 0x0F, 0xF0, 0x55, 0xAA};
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(plane.at(x, y), 200);
      EXPECT_EQ(plane.at(8 + x, y), raw[y * 8 + x]);
      // The lowest bit of a row is its leftmost pixel: 0x01 puts colour 99 at x = 0 only, and 0x80
      // at x = 7 only.
      EXPECT_EQ(plane.at(16 + x, y), (rows[y] >> x) & 1 ? 99 : 11);
    }
}

TEST(PlaneBlocks, RunBlocksFollowEachScanPattern) {
  for (uint32_t pattern = 0; pattern < kScanPatternCount; ++pattern) {
    TestPlane plane(8, 8);
    PlaneWriter w(8, 8);
    std::vector<uint8_t> per_position(16), tail(15);
    for (int i = 0; i < 16; ++i) per_position[i] = static_cast<uint8_t>(100 + i);
    // The pieces below must add up to the block's 64 positions: 16 + 16 + 16 + 15 + 1.
    for (int i = 0; i < 15; ++i) tail[i] = static_cast<uint8_t>(150 + i);
    // 16 of one colour, 16 each their own, 16 of another, 15 each their own, and the
    // last position's colour alone.
    w.Run(pattern, {{16, true, {40}}, {16, false, per_position}, {16, true, {50}}, {15, false, tail}, {1, true, {77}}});
    ASSERT_TRUE(plane.Decode(w.Finish()).complete);
    const auto &order = kScanPatterns[pattern];
    for (uint32_t i = 0; i < 64; ++i) {
      const uint8_t want = i < 16 ? 40 : i < 32 ? 100 + (i - 16) : i < 48 ? 50 : i < 63 ? 150 + (i - 48) : 77;
      // The plane is exactly one block wide, so a position within the block is also an index into
      // the plane.
      EXPECT_EQ(plane.current[order[i]], want) << "pattern " << pattern << " position " << i;
    }
  }
}

TEST(PlaneBlocks, SkipAndMotionCopyFromThePreviousFrame) {
  TestPlane plane(32, 32);
  FillPrevious(plane, 1);
  PlaneWriter w(32, 32);
  w.Skip();
  w.Motion(0, 0);
  w.Motion(-3, 5);
  w.Motion(15, -15);  // leaves the plane: the source is kept inside
  // The plane has 4 x 4 blocks; four are written above, and twelve skips complete it.
  for (int i = 0; i < 12; ++i) w.Skip();
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(plane.at(x, y), plane.before(x, y));
      EXPECT_EQ(plane.at(8 + x, y), plane.before(8 + x, y));
      // The third block starts at x = 16, so the vector (-3, 5) takes its source from (13, 5).
      EXPECT_EQ(plane.at(16 + x, y), plane.before(13 + x, 5 + y));
      EXPECT_EQ(plane.at(24 + x, y), plane.before(24 + x, y));  // (39, -15) clamped to (24, 0)
    }
  for (uint32_t y = 8; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(plane.at(x, y), plane.before(x, y));
}

TEST(PlaneBlocks, IntraBlocksAreTheInverseTransformOfTheirCoefficients) {
  TestPlane plane(16, 8);
  PlaneWriter w(16, 8);
  Coefficients none{};
  w.Intra(800, none, 4);  // DC only
  Coefficients coef{};
  // Values of both signs, near the start, in the middle and at the last position, make the whole
  // transform count.
  coef[1] = 30, coef[8] = -12, coef[9] = 5, coef[63] = 2, coef[20] = -70;
  // The expected pixels are computed from the coefficients that Intra returns, not from those
  // passed in.
  const Coefficients coded = w.Intra(1024, coef, 2);
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  // With only a DC value every pixel is equal, so the result can be worked out without
  // InverseTransform. A scaled value of 1000, for example, ends as (1000 + 127) >> 8 = 4.
  const int32_t flat = (((800 * kIntraDequant[4][0]) >> 11) + 127) >> 8;
  BlockValues v;
  InverseTransform(coded, kIntraDequant[2], v);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(plane.at(x, y), static_cast<uint8_t>(flat));
      EXPECT_EQ(plane.at(8 + x, y), static_cast<uint8_t>(v[y * 8 + x]));
    }
}

TEST(PlaneBlocks, InterAndResidueBlocksAddToTheMotionCopy) {
  TestPlane plane(24, 16);
  FillPrevious(plane, 2);
  PlaneWriter w(24, 16);
  Coefficients coef{};
  coef[2] = 40, coef[17] = -9;
  const Coefficients coded = w.Inter(2, 3, -60, coef, 1);
  std::array<int32_t, 64> residue{};
  residue[0] = 5, residue[9] = -17, residue[63] = 100;
  const auto res = w.Residue(-1, 0, residue);
  // The same residue is sent again without motion, so the two blocks differ only in where their
  // prediction comes from.
  const auto res_zero = w.Residue(0, 0, residue);
  for (int i = 0; i < 3; ++i) w.Skip();
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  BlockValues v;
  InverseTransform(coded, kInterDequant[1], v);
  EXPECT_EQ(res, res_zero);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // The sum is cut to eight bits and wraps instead of saturating: 250 + 10 gives 4.
      EXPECT_EQ(plane.at(x, y), static_cast<uint8_t>(plane.before(2 + x, 3 + y) + v[y * 8 + x]));
      EXPECT_EQ(plane.at(8 + x, y), static_cast<uint8_t>(plane.before(7 + x, y) + res[y * 8 + x]));
      EXPECT_EQ(plane.at(16 + x, y), static_cast<uint8_t>(plane.before(16 + x, y) + res[y * 8 + x]));
    }
}

TEST(PlaneBlocks, ScaledBlocksDoubleTheirSubBlockOverTwoRowsAndColumns) {
  TestPlane plane(48, 16);
  FillPrevious(plane, 3);
  // The current plane is still all zero here while the previous one is random, so the third block
  // shows whether anything was copied into it.
  const std::vector<uint8_t> before = plane.current;
  PlaneWriter w(48, 16);
  w.Scaled(BlockType::kRaw);
  w.Raw(Ramp(1));
  w.Scaled(BlockType::kFill);
  w.Fill(33);
  w.Scaled(BlockType::kMotion);  // a sub-type that decodes nothing
  // A scaled block covers two rows of 8-pixel blocks, so each of the three has an entry in the
  // second row as well.
  w.ScaledAgain();
  w.ScaledAgain();
  w.ScaledAgain();
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  const auto raw = Ramp(1);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // Each source pixel fills a 2 x 2 square: (5, 3) reads raw[1 * 8 + 2], which is 1 + 3 * 10 =
      // 31.
      EXPECT_EQ(plane.at(x, y), raw[(y / 2) * 8 + x / 2]);
      EXPECT_EQ(plane.at(16 + x, y), 33);
      EXPECT_EQ(plane.at(32 + x, y), before[y * 48 + 32 + x]);
    }
}

TEST(PlaneBlocks, UnusedTypesLeaveTheBlockAsItWas) {
  TestPlane plane(16, 8);
  // The previous frame is all zero, so a block copied from it would read 0 instead of 9.
  plane.current.assign(plane.current.size(), 9);
  PlaneWriter w(16, 8);
  w.Unused(10);
  w.Unused(11);
  ASSERT_TRUE(plane.Decode(w.Finish()).complete);
  EXPECT_EQ(plane.current, std::vector<uint8_t>(16 * 8, 9));
}

TEST(PlaneBlocks, OlderRevisionsSendColoursSignMagnitude) {
  TestPlane plane(24, 8);
  PlaneWriter w(24, 8, {.sign_magnitude_colours = true});
  // The values lie on both sides of the top bit: 128 and 255 have it set, 127 does not. Writer and
  // decoder are both told of the colour form and have to agree.
  w.Fill(128);
  w.Fill(255);
  w.Fill(127);
  ASSERT_TRUE(plane.Decode(w.Finish(), true).complete);
  EXPECT_EQ(plane.at(0, 0), 128);
  EXPECT_EQ(plane.at(8, 0), 255);
  EXPECT_EQ(plane.at(16, 0), 127);
}

// Random pictures of fill, raw, pattern and run blocks under random maps and either
// chunk form decode to what was written.
TEST(PlaneBlocks, MixedBlocksUnderAnyMapsAndChunkForms) {
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    const uint32_t w = 8 * (1 + rng() % 6), h = 8 * (1 + rng() % 4);
    // The divisors 2 and 3 bring up all four combinations of the two options within the first four
    // rounds.
    PlaneWriter pw(w, h, {.fill_uniform_chunks = round % 2 == 0, .type_repeats = round % 3 != 0});
    for (auto &m : pw.maps) {
      m.tree = static_cast<uint8_t>(rng() % 16);
      std::shuffle(m.values.begin(), m.values.end(), rng);
      // Tree 0 is the identity map, so its values have to stand in ascending order.
      if (m.tree == 0) std::sort(m.values.begin(), m.values.end());
    }
    std::vector<uint8_t> want(w * h);
    // Maps position i of the block at (bx, by) to the plane. With w = 24, block (8, 8) and i = 10,
    // the index is (8 + 1) * 24 + 8 + 2 = 226.
    auto put = [&](uint32_t bx, uint32_t by, uint32_t i, uint8_t c) { want[(by + i / 8) * w + bx + i % 8] = c; };
    for (uint32_t by = 0; by < h; by += 8)
      for (uint32_t bx = 0; bx < w; bx += 8) {
        const uint8_t c0 = static_cast<uint8_t>(rng()), c1 = static_cast<uint8_t>(rng());
        switch (rng() % 4) {
          case 0:
            pw.Fill(c0);
            for (uint32_t i = 0; i < 64; ++i) put(bx, by, i, c0);
            break;
          case 1: {
            std::array<uint8_t, 64> raw;
            for (auto &c : raw) c = static_cast<uint8_t>(rng());
            pw.Raw(raw);
            for (uint32_t i = 0; i < 64; ++i) put(bx, by, i, raw[i]);
            break;
          }
          case 2: {
            std::array<uint8_t, 8> rows;
            for (auto &r : rows) r = static_cast<uint8_t>(rng());
            pw.Pattern(c0, c1, rows);
            for (uint32_t i = 0; i < 64; ++i) put(bx, by, i, (rows[i / 8] >> (i % 8)) & 1 ? c1 : c0);
            break;
          }
          default: {
            const uint32_t pattern = rng() % 16;
            std::vector<RunPiece> pieces;
            uint32_t i = 0;
            while (i < 64) {
              // A piece never passes the end of the block: at i = 60 it is at most 4 long. A piece
              // that starts at position 63 is always one colour alone.
              const uint32_t len = i == 63 ? 1 : std::min<uint32_t>(1 + rng() % 16, 64 - i);
              const bool single = i == 63 || rng() % 2;
              std::vector<uint8_t> colours(single ? 1 : len);
              for (auto &c : colours) c = static_cast<uint8_t>(rng());
              for (uint32_t k = 0; k < len; ++k) {
                const uint8_t pos = kScanPatterns[pattern][i + k];
                // The pixel is found through the scan order, while the colours are taken in the
                // order they are written.
                want[(by + pos / 8) * w + bx + pos % 8] = single ? colours[0] : colours[k];
              }
              pieces.push_back({len, single, colours});
              i += len;
            }
            pw.Run(pattern, pieces);
          }
        }
      }
    TestPlane plane(w, h);
    ASSERT_TRUE(plane.Decode(pw.Finish()).complete) << round;
    ASSERT_EQ(plane.current, want) << round;
  }
}

// Bundles by hand: every map the identity (tree 0), then the first row's chunks.
BitWriter IdentityHeader() {
  BitWriter b;
  // A map with tree 0 consists of its tree number alone; no values follow it.
  for (uint32_t i = 0; i < kMapCount; ++i) b.Put(0, kTreeNumberBits);
  return b;
}

TEST(PlaneChunks, OneFillChunkOfSkipsCoversThePlane) {
  TestPlane plane(40, 24);
  FillPrevious(plane, 5);
  BitWriter b = IdentityHeader();
  // 40 x 24 pixels are 5 x 3 blocks. The first row's chunk may hold types for the whole plane, so
  // no chunk is written for the later rows.
  b.Put(15, CountBits(Bundle::kBlockTypes, 40));  // all 15 blocks
  // A set bit marks a fill chunk: one symbol follows, here type 0 for skip, and it stands for all
  // 15 entries.
  b.PutBit(1);
  b.Put(0, 4);
  for (uint32_t i = 1; i < kBundleCount; ++i) b.Put(0, CountBits(static_cast<Bundle>(i), 40));
  b.PadToWord();
  const auto result = plane.Decode(b.bytes());
  EXPECT_TRUE(result.complete);
  // The decoder has to report the whole packet as used, including the padding to a full word.
  EXPECT_EQ(result.word_bytes, b.bytes().size());
  EXPECT_EQ(plane.current, plane.previous);
}

TEST(PlaneChunks, RepeatSymbolsAreCutAtTheChunksEnd) {
  TestPlane plane(40, 8);
  BitWriter b = IdentityHeader();
  b.Put(5, CountBits(Bundle::kBlockTypes, 40));
  // A clear bit means the symbols are written one by one. The single fill and the cut repeat then
  // give 1 + 4 = 5 types, one per block.
  b.PutBit(0);
  b.Put(6, 4);   // fill
  b.Put(15, 4);  // 32 more fills: only 4 fit
  // The bundles come in a fixed order, so an unused one still needs its count of 0 before the
  // colours.
  b.Put(0, CountBits(Bundle::kSubBlockTypes, 40));
  b.Put(5, CountBits(Bundle::kColours, 40));
  b.PutBit(1);
  b.Put(0xA, 4), b.Put(0x5, 4);  // one colour 0xA5, five times
  for (uint32_t i = 3; i < kBundleCount; ++i) b.Put(0, CountBits(static_cast<Bundle>(i), 40));
  b.PadToWord();
  ASSERT_TRUE(plane.Decode(b.bytes()).complete);
  EXPECT_EQ(plane.current, std::vector<uint8_t>(40 * 8, 0xA5));
}

}  // namespace
}  // namespace zelm::testing

namespace zelm::testing {
namespace {

TEST(PlaneTransformPaths, SimdAndPortableDecodeTheSamePixels) {
  std::mt19937 rng(13);
  for (int i = 0; i < 20; ++i) {
    const uint32_t w = 8 * (2 + rng() % 8), h = 8 * (2 + rng() % 6);
    const auto packet = MixedPlane(rng, w, h, i % 2 == 0, false);
    TestPlane simd(w, h), portable(w, h);
    FillPrevious(simd, i);
    // Both planes need the same earlier frame, or blocks that copy from it would differ for
    // reasons other than the transform.
    portable.previous = simd.previous;
    decoder::UseSimd(true);
    simd.Decode(packet);
    decoder::UseSimd(false);
    portable.Decode(packet);
    // The switch is shared by all planes, so it is turned back on before the assertion, which
    // could leave the test early.
    decoder::UseSimd(true);
    ASSERT_EQ(simd.current, portable.current) << i;
  }
}

}  // namespace
}  // namespace zelm::testing
