// Dequantisation tables, the inverse transform and the coefficient and residue lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "zelm/format/coefficient_list.h"
#include "zelm/format/coefficients.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/idct.h"
#include "zelm/format/scan_tables.h"

namespace zelm {
namespace {

// The tests recompute the dequantisation tables from base matrices, transform scales and these
// quantiser steps, then hold the inverse transform against a closed form and a floating-point DCT.
// The list tests write coefficients or residues and read them back. They compare with the coded
// values the writer reports, since a list may carry less than it was given, and a marker or a bit
// count shows that both sides stop at the same bit.
const double kSteps[16] = {1, 4.0 / 3, 5.0 / 3, 2, 8.0 / 3, 7.0 / 2, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44};
// Indexed by 8 * vertical + horizontal frequency and divided by 16 in use, so an entry of 16 means
// a factor of one.
const int kIntraBase[64] = {16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27, 27, 27, 26, 26, 26, 29,
                            29, 29, 27, 27, 27, 26, 34, 34, 34, 29, 29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38,
                            37, 35, 35, 34, 35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83};
const int kInterBase[64] = {16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22,
                            22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25,
                            26, 26, 26, 26, 25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33};
// Maps a quantiser index to the positions where the table is one above the rounded rule.
const std::map<int, std::set<int>> kIntraOneHigher{
    {5, {33}}, {6, {48, 53}}, {7, {10, 21, 42}}, {9, {8, 24, 35}}, {10, {25, 48}},
    {11, {2, 6, 20, 24, 28, 33, 35}}, {12, {37, 40, 51, 59}}, {13, {2, 11, 12, 20, 29, 31, 48, 60}},
    {14, {1, 10, 11, 17, 18, 19, 21, 25, 26, 29, 42}}, {15, {21, 42, 44, 46, 48}}};
const std::map<int, std::set<int>> kInterOneHigher{
    {0, {18}}, {1, {27}}, {3, {33}}, {4, {34}}, {7, {18}}, {8, {33}}, {9, {34, 61}}, {10, {3, 37, 40}},
    {11, {13, 16, 18, 20, 25, 43}}, {12, {14, 19, 26, 30, 33}}, {13, {43, 48, 49}},
    {14, {10, 19, 22, 26, 33, 54}}, {15, {12, 17, 22, 25, 27, 41, 55}}};

// Scale of one frequency along one axis, applied once for rows and once for columns. A(0) and A(4)
// are 1, and A(1) is about 1.387.
double A(int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); }

void CheckTable(const DequantTable &table, const int *base, const std::map<int, std::set<int>> &higher) {
  for (int q = 0; q < 16; ++q)
    for (int p = 0; p < 64; ++p) {
      // Table entries have 16 fractional bits. For quantiser 0 and position 1 the intra rule is
      // 65536 * 1.38704 * 16 / 16 = 90901, the second literal in the test below.
      const double rule = 65536 * A(p / 8) * A(p % 8) * base[p] / 16 * kSteps[q];
      auto it = higher.find(q);
      const int extra = it != higher.end() && it->second.count(p) ? 1 : 0;
      EXPECT_EQ(table[q][p], static_cast<int32_t>(std::floor(rule + 0.5)) + extra) << "q " << q << " p " << p;
    }
}

TEST(DequantTables, FollowTheRuleWithTheListedExceptions) {
  CheckTable(kIntraDequant, kIntraBase, kIntraOneHigher);
  CheckTable(kInterDequant, kInterBase, kInterOneHigher);
  // Literal first rows for quantiser 0 tie the tables to fixed numbers that don't depend on the
  // floating-point rule.
  const std::array<int32_t, 8> intra0{65536, 90901, 85627, 91511, 65536, 61146, 48768, 24862};
  const std::array<int32_t, 8> inter0{65536, 96582, 90979, 86695, 73728, 57928, 42118, 21472};
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(kIntraDequant[0][p], intra0[p]);
    EXPECT_EQ(kInterDequant[0][p], inter0[p]);
  }
}

TEST(InverseTransform, DcOnlyBlockIsFlatByTheClosedForm) {
  for (int32_t dc : {0, 1, 100, 1000, 2047, -5, -1000}) {
    for (uint32_t q : {0u, 3u, 15u}) {
      Coefficients coef{};
      coef[0] = dc;
      BlockValues v;
      InverseTransform(coef, kIntraDequant[q], v);
      // The product wraps at 32 bits like every step of the transform.
      const auto product = static_cast<int32_t>(static_cast<uint32_t>(dc) * static_cast<uint32_t>(kIntraDequant[q][0]));
      // For dc = 100 and quantiser 0 the product is 6553600; shifted by 11 it is 3200, and (3200 +
      // 127) >> 8 gives 12. Right shifts round down, so dc = -5 goes through -160 and -33 to -1.
      const int32_t want = ((product >> 11) + 127) >> 8;
      for (int32_t x : v) ASSERT_EQ(x, want) << dc << " q " << q;
    }
  }
}

// The transform approximates the textbook 8x8 inverse DCT of coefficient x B / 16 x s.
TEST(InverseTransform, MatchesTheFloatingPointTransformOfEachCoefficient) {
  for (int p = 0; p < 64; ++p) {
    Coefficients coef{};
    coef[p] = 96;
    BlockValues v;
    InverseTransform(coef, kIntraDequant[0], v);
    const int u = p / 8, w = p % 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Frequency zero has the weight 1/sqrt(2) on its axis in the textbook transform.
        const double cu = u ? 1 : M_SQRT1_2, cw = w ? 1 : M_SQRT1_2;
        // For coefficient 0 this is 0.25 * 0.5 * 96 = 12 at each pixel.
        const double f = 0.25 * cu * cw * 96.0 * kIntraBase[p] / 16 * std::cos((2 * y + 1) * u * M_PI / 16) *
                         std::cos((2 * x + 1) * w * M_PI / 16);
        // The integer transform may be off by one after rounding; the extra 0.01 covers
        // floating-point error.
        EXPECT_NEAR(v[8 * y + x], f, 1.01) << "coefficient " << p << " at " << x << "," << y;
      }
  }
}

TEST(InverseTransform, WrapsInsteadOfOverflowing) {
  Coefficients coef;
  coef.fill(32767);
  coef[9] = -32768;
  BlockValues v;
  // Here 32767 is multiplied by 65536 * 44 = 2883584, which is about 9.4e10.
  InverseTransform(coef, kIntraDequant[15], v);  // products far past 32 bits: must wrap
  uint8_t block[64];
  // PutBlock comes first because it fills the block that AddBlock then reads; the array starts
  // uninitialised.
  PutBlock(v, block, 8);
  AddBlock(v, block, 8);
  // No pixel value is checked. The test is passed by getting here, which a build that traps signed
  // overflow would not do if a step failed to wrap.
  SUCCEED();
}

// The list walked one bit at a time through the list's own coder interface: the
// plain form of what the decoder's reader does with selects and one look per field.
struct PlainTransformReader {
  BitReader &in;
  Coefficients &coef;
  uint32_t plane = 0;
  bool Significant(const ListEntry &) { return in.Bit() != 0; }
  bool Defer(uint8_t) { return in.Bit() != 0; }
  bool Value(uint8_t index) {
    int32_t v = 1;
    if (plane) v = static_cast<int32_t>(in.Bits(plane) + (1u << plane));
    if (in.Bit()) v = -v;
    coef[kScanOrder[index]] = v;
    return true;
  }
};

uint32_t PlainReadCoefficients(BitReader &in, Coefficients &coef) {
  const int32_t dc = coef[0];
  coef.fill(0);
  coef[0] = dc;
  const uint32_t planes = in.Bits(4);
  CoefficientList list;
  list.StartTransform();
  PlainTransformReader reader{in, coef};
  for (uint32_t b = planes; b-- > 0;) {
    reader.plane = b;
    list.Walk(reader);
  }
  return in.Bits(4);
}

TEST(CoefficientList, TheDecodersReaderTakesAnyBitsAsThePlainWalkDoes) {
  // Random bits of several densities after every plane count: sparse ones keep most
  // entries alive through all planes, dense ones open every span, quad and group.
  std::mt19937 rng(11);
  for (int i = 0; i < 6000; ++i) {
    const uint32_t density = 1 + static_cast<uint32_t>(i % 7);  // in eighths
    BitWriter w;
    w.Put(static_cast<uint32_t>(i % 16), 4);
    for (int k = 0; k < 1200; ++k) w.PutBit(rng() % 8 < density);
    Coefficients plain, fast;
    plain.fill(-9);
    fast.fill(-9);
    BitReader a(w.bytes()), b(w.bytes());
    ASSERT_EQ(ReadCoefficients(a, fast), PlainReadCoefficients(b, plain)) << i;
    ASSERT_EQ(fast, plain) << i;
    ASSERT_EQ(a.ConsumedBits(), b.ConsumedBits()) << i;
  }
  // A packet that ends inside the list: both read zeros past its end.
  for (int cut = 0; cut < 40; ++cut) {
    BitWriter w;
    w.Put(15, 4);
    for (int k = 0; k < cut; ++k) w.PutBit(1);
    Coefficients plain{}, fast{};
    BitReader a(w.bytes()), b(w.bytes());
    ASSERT_EQ(ReadCoefficients(a, fast), PlainReadCoefficients(b, plain)) << cut;
    ASSERT_EQ(fast, plain) << cut;
  }
}

TEST(CoefficientList, NoPlanesReadsOnlyTheCountAndTheQuantiser) {
  BitWriter w;
  w.Put(0, 4);
  w.Put(9, 4);
  w.Put(0xFFFF, 16);
  BitReader in(w.bytes());
  Coefficients coef;
  // The fill shows that the reader clears positions 1 to 63 itself, while position 0 is left as
  // the caller set it.
  coef.fill(77);
  coef[0] = 5;
  EXPECT_EQ(ReadCoefficients(in, coef), 9u);
  EXPECT_EQ(in.ConsumedBits(), 8u);
  EXPECT_EQ(coef[0], 5);
  for (int p = 1; p < 64; ++p) EXPECT_EQ(coef[p], 0);
}

TEST(CoefficientList, ASingleFirstCoefficientAtPlaneZeroIsThreeBitsAfterTheCount) {
  // One plane: the entry (1, single) fires and a sign follows; every other entry reads 0.
  BitWriter w;
  // One plane means that the coefficient found has magnitude 1, so with the negative sign it reads
  // as -1. The whole list takes 4 + 3 + 2 + 2 + 4 = 15 bits.
  w.Put(1, 4);
  w.PutBit(0), w.PutBit(0), w.PutBit(0);  // spans 4, 24, 44
  w.PutBit(1), w.PutBit(1);               // single 1: value, negative
  w.PutBit(0), w.PutBit(0);               // singles 2, 3
  // The quantiser comes after the planes, so it can't be known before the list has been read.
  w.Put(2, 4);
  BitReader in(w.bytes());
  Coefficients coef{};
  EXPECT_EQ(ReadCoefficients(in, coef), 2u);
  EXPECT_EQ(coef[kScanOrder[1]], -1);
  EXPECT_EQ(in.ConsumedBits(), w.bit_count());
}

TEST(CoefficientList, WrittenCoefficientsReadBackExactly) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    Coefficients coef{};
    const int count = 1 + static_cast<int>(rng() % 20);
    for (int k = 0; k < count; ++k) {
      // Position 0 is left out because this list doesn't carry it. A position drawn twice keeps
      // the later value.
      const int p = 1 + static_cast<int>(rng() % 63);
      // Every fourth round allows magnitudes up to 2999, which need up to twelve planes; the
      // others stay below 40 and need at most six.
      const int mag = static_cast<int>(rng() % (i % 4 == 0 ? 3000 : 40));
      coef[p] = rng() % 2 ? mag : -mag;
    }
    BitWriter w;
    Coefficients coded;
    WriteCoefficients(w, coef, i % 16, coded);
    w.Put(0x5A, 8);
    BitReader in(w.bytes());
    Coefficients read{};
    ASSERT_EQ(ReadCoefficients(in, read), static_cast<uint32_t>(i % 16));
    // The comparison includes position 0, where the reader leaves the zero it was given, so the
    // writer has to report zero there too.
    EXPECT_EQ(read, coded) << i;
    EXPECT_EQ(in.Bits(8), 0x5Au) << "reader and writer disagree on the length";
    // Values the plane order carries at once come through unchanged: the three first
    // coefficients are always among them.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(coded[kScanOrder[k]], coef[kScanOrder[k]]);
  }
}

TEST(CoefficientList, MagnitudesAtAndBeyondTheLargestPlaneReadBackClamped) {
  // Fifteen planes at most: larger values go out clamped. Values the list reaches only
  // after some planes keep what those planes can still carry, and the reader agrees.
  for (const int32_t big : {40000, 32768, 32767, 16384, 16383}) {
    Coefficients coef{};
    // Scan positions 1 and 3 are among the coefficients carried from the first plane, while 40 and
    // 63 are reached later in the list.
    coef[kScanOrder[1]] = big, coef[kScanOrder[3]] = -big, coef[kScanOrder[40]] = big / 3, coef[kScanOrder[63]] = 1;
    BitWriter w;
    Coefficients coded;
    WriteCoefficients(w, coef, 3, coded);
    BitReader in(w.bytes());
    Coefficients read{};
    ASSERT_EQ(ReadCoefficients(in, read), 3u);
    EXPECT_EQ(read, coded) << big;
    EXPECT_EQ(in.ConsumedBits(), w.bit_count()) << big;
    // Fifteen planes hold at most 2^15 - 1 = 32767, so 40000 and 32768 both come back as that.
    EXPECT_EQ(coded[kScanOrder[1]], std::min(big, 32767)) << big;
    EXPECT_EQ(coded[kScanOrder[3]], -std::min(big, 32767)) << big;
    // This position may lose its high planes, so the test sets an upper bound and no exact value.
    EXPECT_LE(coded[kScanOrder[40]], big / 3) << big;
  }
}

TEST(ResidueList, WrittenValuesReadBackAndTheMaskCountStopsEarly) {
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    std::array<int32_t, 64> residue{};
    // The bound is drawn anew at each pass of the loop, so the number of values differs from round
    // to round. Values lie in -127..127.
    for (int k = 0; k < 1 + static_cast<int>(rng() % 10); ++k)
      residue[rng() % 64] = static_cast<int32_t>(rng() % 255) - 127;
    // Every third round allows 1 to 6 uses, few enough to end the list before all values are out;
    // that is why the result is compared with coded and not with residue.
    const uint32_t uses = i % 3 == 0 ? 1 + rng() % 6 : 128;
    BitWriter w;
    std::array<int32_t, 64> coded;
    WriteResidue(w, residue, uses, coded);
    w.Put(0x3C, 8);
    BitReader in(w.bytes());
    // The array starts uninitialised, so ReadResidue has to set all 64 entries, zeros included.
    std::array<int32_t, 64> read;
    ReadResidue(in, read);
    EXPECT_EQ(read, coded) << i;
    EXPECT_EQ(in.Bits(8), 0x3Cu) << i;
  }
}

TEST(ResidueList, MaskCountZeroStopsRightAfterTheFirstUse) {
  // M = 0, e = 0; spans 4, 24, 44 read 0; the group 0..3 fires, coefficient 0 is read
  // at once (+1) and nothing after it is read.
  BitWriter w;
  // Seven bits for M and three for e; with e = 0 the value found has magnitude 1.
  w.Put(0, 7);
  w.Put(0, 3);
  w.PutBit(0), w.PutBit(0), w.PutBit(0);
  w.PutBit(1);  // group 0..3
  w.PutBit(0);  // coefficient 0: value now
  w.PutBit(0);  // positive
  const uint64_t length = w.bit_count();
  // Ones follow the list, so a reader that went on would take more bits and find further values.
  w.Put(0xFF, 8);
  BitReader in(w.bytes());
  std::array<int32_t, 64> read;
  ReadResidue(in, read);
  // The list is 7 + 3 + 3 + 1 + 1 + 1 = 16 bits long.
  EXPECT_EQ(in.ConsumedBits(), length);
  EXPECT_EQ(read[0], 1);
  for (int p = 1; p < 64; ++p) EXPECT_EQ(read[p], 0);
}

}  // namespace
}  // namespace zelm
