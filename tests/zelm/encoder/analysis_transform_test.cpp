// The forward transform and quantisation: the K tables against the factor rule, a
// transform and back within a pixel or two, and the exact price of a coefficient list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "zelm/encoder/forward_transform.h"
#include "zelm/format/coefficients.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder {
namespace {

// Rebuilds both quantiser tables from base values, sixteen steps and cosine scale factors, and
// compares them entry by entry with the stored ones. The transform tests then send sample blocks
// through ForwardTransform and Quantise, and the random ones back through InverseTransform. The
// last test sets CoefficientBits against what WriteCoefficients really writes. The random
// generators have fixed seeds, so a failing round can be repeated.
const double kSteps[16] = {1, 4.0 / 3, 5.0 / 3, 2, 8.0 / 3, 7.0 / 2, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44};
const int kIntraBase[64] = {16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27, 27, 27, 26, 26, 26, 29,
                            29, 29, 27, 27, 27, 26, 34, 34, 34, 29, 29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38,
                            37, 35, 35, 34, 35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83};
const int kInterBase[64] = {16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22,
                            22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25,
                            26, 26, 26, 26, 25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33};

// Scale of row or column k. A(0) and A(4) are both 1, since the square root of 2 cancels cos(pi /
// 4).
double A(int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); }

void CheckK(const QuantTable &table, const int *base, const std::set<std::pair<int, int>> &higher) {
  for (int q = 0; q < 16; ++q)
    for (int p = 0; p < 64; ++p) {
      const double factor = 65536 * A(p / 8) * A(p % 8) * base[p] / 16 * kSteps[q];
      // The entry is the reciprocal of the factor in units of 2^35, rounded to nearest. At q 0, p
      // 0 the factor is 65536, which gives 2^35 / 2^16 = 524288, the 1 << 19 checked below.
      const int64_t rounded = static_cast<int64_t>(std::floor(std::ldexp(1.0, 35) / factor + 0.5));
      // Pairs in `higher` are (q, p) entries that must be exactly one above the rounded value.
      EXPECT_EQ(table[q][p], rounded + (higher.count({q, p}) ? 1 : 0)) << "q " << q << " p " << p;
    }
}

TEST(QuantTables, FollowTheFactorRuleWithTheListedExceptions) {
  CheckK(kIntraQuant, kIntraBase, {{0, 39}, {1, 2}, {1, 15}, {4, 31}, {5, 8}, {9, 31}});
  CheckK(kInterQuant, kInterBase, {{0, 5}, {1, 59}, {3, 54}});
  EXPECT_EQ(kIntraQuant[0][0], 1 << 19) << "a DC of 64 x 256 x v quantises to v x 8 at q 0";
}

BlockSamples RandomSamples(std::mt19937 &rng, int lo, int hi) {
  std::uniform_int_distribution<int> v(lo, hi);
  BlockSamples s;
  for (int32_t &x : s) x = v(rng);
  return s;
}

// The quantised values themselves (before the coefficient list, which cannot carry
// every value of a noisy block) invert to the samples.
TEST(ForwardTransform, QuantiserZeroComesBackWithinAFewLevels) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Odd rounds take the inter tables with signed differences, even rounds the intra tables with
    // pixel values.
    const bool inter = round % 2;
    const BlockSamples in = inter ? RandomSamples(rng, -128, 127) : RandomSamples(rng, 0, 255);
    BlockSamples t;
    ForwardTransform(in, t);
    Coefficients coef;
    Quantise(t, inter ? kInterQuant[0] : kIntraQuant[0], coef);
    BlockValues out;
    InverseTransform(coef, inter ? kInterDequant[0] : kIntraDequant[0], out);
    for (int p = 0; p < 64; ++p) ASSERT_NEAR(out[p], in[p], 3) << "round " << round << " p " << p;
  }
}

TEST(ForwardTransform, FlatBlockHasOnlyADc) {
  for (int v : {0, 1, 100, 255}) {
    BlockSamples in, t;
    in.fill(v);
    ForwardTransform(in, t);
    Coefficients coef;
    // False is expected even though the DC is set: v = 100 gives coef[0] = 800.
    EXPECT_FALSE(Quantise(t, kIntraQuant[0], coef));
    EXPECT_EQ(coef[0], 8 * v);
  }
}

TEST(CoefficientBits, IsTheWrittenLengthWithoutTheQuantiser) {
  // Sparse and dense blocks, small values and values large enough that coefficients
  // the list reaches late go out clamped, and the 15-plane limit.
  std::mt19937 rng(3);
  const int32_t ranges[] = {2, 9, 401, 5000, 70000};
  for (int round = 0; round < 3000; ++round) {
    Coefficients coef{};
    const int nonzero = round % 64;
    const int32_t range = ranges[round % 5];
    for (int k = 0; k < nonzero; ++k) coef[1 + rng() % 63] = static_cast<int32_t>(rng() % range) - range / 2;
    if (round % 7 == 0) coef[kScanOrder[4 + rng() % 60]] = range;  // one large one far down
    BitWriter w;
    Coefficients written, counted;
    WriteCoefficients(w, coef, 5, written);
    ASSERT_EQ(CoefficientBits(coef, counted) + 4, w.bit_count()) << round;
    ASSERT_EQ(counted, written) << round;
  }
}

}  // namespace
}  // namespace zelm::encoder
