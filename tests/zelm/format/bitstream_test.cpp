// Bit reading, code trees, symbol maps and the count widths of bundle chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "zelm/format/bit_reader.h"
#include "zelm/format/bit_writer.h"
#include "zelm/format/bitstream.h"
#include "zelm/format/code_trees.h"
#include "zelm/format/symbol_map.h"

namespace zelm {
namespace {

// Most tests here put bit fields together by hand or at random, read them back through a
// BitReader, and check both the values and how many bits were taken. Symbol map tests go through
// the Read helper, which parses a map from the start of a writer's bytes. Others check constant
// tables and width formulas against listed numbers, and the last one checks that a chunk writer
// leaves its output untouched when it refuses.
TEST(BitReaderTest, ReadsLowBitsFirstAndZerosPastTheEnd) {
  // As a little-endian word these bytes are 0x800001B5, so bit 31 is set and bits 9 to 30 are
  // zero.
  const std::vector<uint8_t> bytes{0xB5, 0x01, 0x00, 0x80};
  BitReader in(bytes);
  EXPECT_EQ(in.Bits(1), 1u);
  EXPECT_EQ(in.Bits(3), 0x2u);  // 0xB5 = 1011 0101: bits 1..3 are 0,1,0
  EXPECT_EQ(in.Bits(5), 0x1Bu);  // bits 4..8: 1,1,0,1,1
  // Nine bits have been read, but consumption is counted in whole 32-bit words, hence 4 bytes.
  EXPECT_EQ(in.ConsumedWordBytes(), 4u);
  EXPECT_EQ(in.Bits(22), 0u);
  EXPECT_EQ(in.Bit(), 1u);  // bit 31
  // Reading exactly up to the last bit is no overrun; the next read is.
  EXPECT_FALSE(in.Overrun());
  EXPECT_EQ(in.Bits(32), 0u);
  EXPECT_TRUE(in.Overrun());
  // The position moves on past the end, so 64 bits count as 8 bytes although the input has 4.
  EXPECT_EQ(in.ConsumedWordBytes(), 8u);
}

TEST(BitWriterTest, IsReadBackByTheReader) {
  BitWriter out;
  std::mt19937 rng(7);
  std::vector<std::pair<uint32_t, unsigned>> fields;
  for (int i = 0; i < 200; ++i) {
    const unsigned n = 1 + rng() % 32;
    // The mask is built in 64 bits because n can be 32, and shifting a 32-bit one by 32 is
    // undefined.
    const uint32_t v = static_cast<uint32_t>(rng()) & static_cast<uint32_t>((1ull << n) - 1);
    fields.emplace_back(v, n);
    out.Put(v, n);
  }
  out.PadToWord();
  EXPECT_EQ(out.bytes().size() % 4, 0u);
  BitReader in(out.bytes());
  for (auto [v, n] : fields) ASSERT_EQ(in.Bits(n), v);
}

TEST(CodeTrees, EachTreeIsACompletePrefixCodeWithTheListedLongestCodes) {
  const uint32_t longest[kTreeCount] = {4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7};
  for (uint32_t t = 0; t < kTreeCount; ++t) {
    // The sum of 2^-length over a tree's codes is 1 exactly when the prefix code leaves no bit
    // pattern unused. Tree 0 gives 16 * 1/16.
    double kraft = 0;
    uint32_t max_length = 0;
    for (uint32_t p = 0; p < kTreeSymbols; ++p) {
      const TreeCode c = kTreeCodes[t][p];
      kraft += 1.0 / (1u << c.length);
      max_length = std::max<uint32_t>(max_length, c.length);
      // Lengths don't fall as the position rises, so a frequent value costs least when it is
      // placed early.
      if (p) {
        EXPECT_GE(c.length, kTreeCodes[t][p - 1].length) << t;
      }
      // Every bit pattern that starts with the code decodes to it.
      BitWriter w;
      w.Put(c.bits, c.length);
      // These bits stand where the next code would, so the lookup is indexed with more than the
      // code itself.
      w.Put(0x55, 7);
      BitReader in(w.bytes());
      const TreeEntry e = kTreeLookups[t][in.Peek(kTreeLookupBits)];
      EXPECT_EQ(e.position, p) << "tree " << t;
      EXPECT_EQ(e.length, c.length) << "tree " << t;
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << t;
    EXPECT_EQ(max_length, longest[t]) << t;
  }
}

TEST(CodeTrees, TreeZeroIsAPlainFourBitField) {
  for (uint32_t v = 0; v < 16; ++v) {
    EXPECT_EQ(kTreeCodes[0][v].bits, v);
    EXPECT_EQ(kTreeCodes[0][v].length, 4);
  }
}

// The bit count starts at the writer's first bit, so the map has to be the first thing written;
// whatever follows it is ignored.
SymbolMap Read(const BitWriter &w, uint64_t *bits_used = nullptr) {
  BitReader in(w.bytes());
  SymbolMap m = ReadSymbolMap(in);
  if (bits_used) *bits_used = in.ConsumedBits();
  return m;
}

TEST(SymbolMaps, TreeZeroIsTheIdentityAndReadsFourBits) {
  BitWriter w;
  w.Put(0, 4);
  // Ones after the tree number would turn up in the map or the count if the reader went further
  // than four bits.
  w.Put(0xFFFF, 16);
  uint64_t used = 0;
  const SymbolMap m = Read(w, &used);
  EXPECT_EQ(used, 4u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(m.values[i], i);
}

TEST(SymbolMaps, ListFormNamesTheFirstValuesAndTheRestFollowInOrder) {
  BitWriter w;
  w.Put(5, 4);
  w.PutBit(1);
  // The field holds the count less one, so 2 announces three values.
  w.Put(2, 3);  // three values
  w.Put(9, 4), w.Put(0, 4), w.Put(15, 4);
  uint64_t used = 0;
  const SymbolMap m = Read(w, &used);
  EXPECT_EQ(used, 4u + 1 + 3 + 12);
  EXPECT_EQ(m.tree, 5);
  // The thirteen values not listed follow in ascending order, with 9, 0 and 15 left out.
  const std::array<uint8_t, 16> want{9, 0, 15, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
  EXPECT_EQ(m.values, want);
}

TEST(SymbolMaps, ListFormOfEightValuesReadsThirtyTwoBits) {
  BitWriter w;
  w.Put(3, 4);
  w.PutBit(1);
  // 7 is the most three bits hold, so eight values are the longest list.
  w.Put(7, 3);
  for (uint32_t v = 15; v >= 8; --v) w.Put(v, 4);
  uint64_t used = 0;
  const SymbolMap m = Read(w, &used);
  EXPECT_EQ(used, 8u + 32u);
  EXPECT_EQ(m.values[0], 15);
  EXPECT_EQ(m.values[7], 8);
  EXPECT_EQ(m.values[8], 0);
}

TEST(SymbolMaps, OneMergePassSwapsNeighboursWhereABitIsSet) {
  BitWriter w;
  w.Put(1, 4);
  w.PutBit(0);
  w.Put(0, 2);  // one pass, runs of 1
  // Pairs (0,1) (2,3) ...: 1 takes the right entry first; after that the left follows
  // without a bit.
  for (int pair = 0; pair < 8; ++pair) w.PutBit(pair % 2);
  uint64_t used = 0;
  const SymbolMap m = Read(w, &used);
  // Runs of one need a single decision per pair, which makes eight bits for the sixteen values.
  EXPECT_EQ(used, 4u + 1 + 2 + 8);
  // Odd pairs got a 1 and are swapped: pair 1, the values 2 and 3, comes out as 3, 2.
  const std::array<uint8_t, 16> want{0, 1, 3, 2, 4, 5, 7, 6, 8, 9, 11, 10, 12, 13, 15, 14};
  EXPECT_EQ(m.values, want);
}

TEST(SymbolMaps, EveryFormRoundTripsThroughTheWriter) {
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) {
    SymbolMap m;
    m.tree = static_cast<uint8_t>(1 + rng() % 15);
    std::shuffle(m.values.begin(), m.values.end(), rng);
    // The sort starts at position 1 to 8, so at most eight values stay out of order in front, as
    // many as a list can name.
    if (i % 3 == 0) std::sort(m.values.begin() + 1 + rng() % 8, m.values.end());  // list form
    BitWriter w;
    // Every fifth map is forced into the merge form, including some whose sorted tail would suit a
    // list.
    if (i % 5 == 0) {
      WriteSymbolMapMerge(w, m, 3);
    } else {
      WriteSymbolMap(w, m);
    }
    EXPECT_EQ(Read(w).values, m.values) << i;
    BitWriter s;
    for (uint32_t v = 0; v < 16; ++v) WriteSymbol(s, m, v);
    BitReader in(s.bytes());
    for (uint32_t v = 0; v < 16; ++v) ASSERT_EQ(DecodeSymbol(in, m), v);
  }
}

TEST(BundleCounts, WidthIsTheBitLengthOfTheLargestChunkCappedAtFifteen) {
  struct Case {
    Bundle bundle;
    uint32_t width;
    uint32_t bits;
  };
  const Case cases[] = {
      {Bundle::kBlockTypes, 40, 10},       // 511 + 5
      {Bundle::kSubBlockTypes, 40, 10},    // 511 + 20 / 8 = 2
      {Bundle::kColours, 40, 10},          // 511 + 320
      {Bundle::kColours, 64, 10},          // 511 + 512
      {Bundle::kColours, 72, 11},          // 511 + 576
      {Bundle::kRuns, 640, 13},            // 511 + 48 x 80
      {Bundle::kPatterns, 4032, 13},       // 511 + 8 x 504
      {Bundle::kColours, 4032, 15},        // 511 + 64 x 504 = 32767
      {Bundle::kColours, 4096, 15},        // capped
      {Bundle::kIntraDc, 8, 10},
  };
  // At width 4096 the colours come to 511 + 64 * 512 = 33279, which needs 16 bits, so the cap is
  // what gives 15.
  for (const Case &c : cases) EXPECT_EQ(CountBits(c.bundle, c.width), c.bits) << c.width;
}

// The top bit is the sign and the low seven are the distance from 128: 0x81 is 128 - 1 and 0xFF is
// 128 - 127. Both zeros, 0x00 and 0x80, give 128, and no byte gives 0.
TEST(ColoursOfOlderRevisions, AreSignMagnitudeAround128) {
  EXPECT_EQ(SignMagnitudeColour(0x00), 128);
  EXPECT_EQ(SignMagnitudeColour(0x7F), 255);
  EXPECT_EQ(SignMagnitudeColour(0x81), 127);
  EXPECT_EQ(SignMagnitudeColour(0x80), 128);
  EXPECT_EQ(SignMagnitudeColour(0xFF), 1);
}

}  // namespace
}  // namespace zelm

#include "zelm/format/chunk_writer.h"

namespace zelm {
namespace {

// The three refusals share one output, so a single bit count at the end shows that none of them
// left a partial chunk behind.
TEST(ChunkWriterTest, RefusesValuesItCannotSendAndWritesNothing) {
  std::array<SymbolMap, kMapCount> maps{};
  ChunkWriter writer(maps, 64, {});
  BitWriter out;
  const std::vector<int32_t> high_types{13, 2};
  EXPECT_FALSE(writer.Write(out, Bundle::kBlockTypes, high_types));
  // Each value fits 16 signed bits, but the step between them is 32768.
  const std::vector<int32_t> dc_jump{-16384, 16384};
  EXPECT_FALSE(writer.Write(out, Bundle::kInterDc, dc_jump));
  // At width 64 the count has 10 bits, since 511 + 8 = 519, so it ends at 1023 and 1024 values
  // can't be announced, even equal ones.
  EXPECT_FALSE(writer.Write(out, Bundle::kBlockTypes, std::vector<int32_t>(1024, 0)));
  EXPECT_EQ(out.bit_count(), 0u);
  const std::vector<int32_t> fill_of_13(5, 13);
  EXPECT_TRUE(writer.Write(out, Bundle::kBlockTypes, fill_of_13));  // fill form carries any type
  // The fill form is the count, one form bit and one 4-bit value: 10 + 1 + 4 = 15 bits.
  EXPECT_EQ(out.bit_count(), CountBits(Bundle::kBlockTypes, 64) + 1 + 4);
}

}  // namespace
}  // namespace zelm
