// The real transform against a direct double-precision DFT, its packing, and the
// growth of its tables.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/real_fft.h"
#include "taudio.h"

namespace {

// Compares RealFFT with slow transforms written straight from their definitions in double
// precision, and the portable version with the SIMD one. Input comes from RandomFloats with fixed
// seeds, so failures repeat. Each RealFFTTables must have counts[0] set to 0 before its first use;
// the transform then fills the tables as needed, and later calls reuse them.
std::vector<float> RandomFloats(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  std::vector<float> v(n);
  for (auto &x : v) x = u(rng);
  return v;
}

// The defined forward transform in the codec's packing, in double precision.
std::vector<double> DirectForward(const std::vector<float> &x) {
  const size_t n = x.size();
  std::vector<double> a(n);
  // Bins 0 to n/2 describe a real signal completely, since the others are their mirror images.
  for (size_t k = 0; k <= n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t j = 0; j < n; ++j) {
      // Reducing j * k modulo n keeps the angle within one turn, where sine and cosine lose less
      // accuracy.
      const double angle = 2 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      re += x[j] * std::cos(angle);
      im += x[j] * std::sin(angle);
    }
    // Bins 0 and n/2 have no imaginary part, so their real parts share the first two slots and the
    // spectrum fits in n values.
    if (k == 0) a[0] = re;
    else if (k == n / 2) a[1] = re;
    else {
      a[2 * k] = re;
      a[2 * k + 1] = im;
    }
  }
  return a;
}

// The defined inverse transform of a packed spectrum, in double precision.
std::vector<double> DirectInverse(const std::vector<float> &a) {
  const size_t n = a.size();
  std::vector<double> y(n);
  for (size_t j = 0; j < n; ++j) {
    // The two end bins count half and the others fully, so forward then inverse gives n/2 times
    // the input. A constant 3 with n = 4 has a[0] = 12, and 0.5 * 12 = 6 = 3 * 4/2.
    double sum = 0.5 * (a[0] + a[1] * ((j & 1) ? -1.0 : 1.0));
    for (size_t k = 1; k < n / 2; ++k) {
      const double angle = 2 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      sum += a[2 * k] * std::cos(angle) + a[2 * k + 1] * std::sin(angle);
    }
    y[j] = sum;
  }
  return y;
}

// Root-mean-square error relative to the root-mean-square of the reference.
double RelativeError(const std::vector<float> &got, const std::vector<double> &want) {
  double err = 0, ref = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    err += (got[i] - want[i]) * (got[i] - want[i]);
    ref += want[i] * want[i];
  }
  // The reference must not be all zeros, or this divides by zero.
  return std::sqrt(err / ref);
}

TEST(RealFFT, MatchesDirectTransformForEveryLength) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    SCOPED_TRACE(n);
    RealFFTTables tables;
    // A zero count marks the tables as empty, so it has to be set before the first call.
    tables.counts[0] = 0;
    const auto x = RandomFloats(n, n);
    auto forward = x;
    RealFFT(n, 1, forward.data(), &tables);
    EXPECT_LT(RelativeError(forward, DirectForward(x)), 1e-6);

    const auto spectrum = RandomFloats(n, n + 1);
    auto inverse = spectrum;
    RealFFT(n, -1, inverse.data(), &tables);
    EXPECT_LT(RelativeError(inverse, DirectInverse(spectrum)), 1e-6);

    // Inverse of forward: n/2 times the input.
    RealFFT(n, -7, forward.data(), &tables);
    // The call above passes -7 where the earlier one passed -1, so it also shows that the sign of
    // the direction is what counts. The expected values are scaled by n/2 to match the
    // unnormalised pair.
    std::vector<double> scaled(x.begin(), x.end());
    for (auto &v : scaled) v *= n / 2.0;
    EXPECT_LT(RelativeError(forward, scaled), 1e-6);
  }
}

TEST(RealFFT, LengthFourIsTheDirectButterfly) {
  RealFFTTables tables;
  tables.counts[0] = 0;
  // The values are multiples of 0.25, so the sums are exact in float and can be compared for
  // equality. The first result is 11.75.
  float a[4] = {1.5f, -2.0f, 4.0f, 8.25f};
  RealFFT(4, 1, a, &tables);
  EXPECT_EQ(a[0], 1.5f - 2.0f + 4.0f + 8.25f);
  EXPECT_EQ(a[1], 1.5f + 2.0f + 4.0f - 8.25f);
  EXPECT_EQ(a[2], 1.5f - 4.0f);
  EXPECT_EQ(a[3], -2.0f - 8.25f);
}

TEST(RealFFT, ConstantInputHasOnlyZeroFrequency) {
  RealFFTTables tables;
  tables.counts[0] = 0;
  std::vector<float> a(1024, 3.0f);
  RealFFT(1024, 1, a.data(), &tables);
  EXPECT_FLOAT_EQ(a[0], 3072.0f);
  for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(a[i], 0.0f, 1e-3f) << i;
}

TEST(RealFFT, TablesGrowWithLongerTransformsAndServeShorterOnes) {
  // One instance: short, long, then short again; each result equals that of fresh
  // tables built for its own length.
  RealFFTTables shared;
  shared.counts[0] = 0;
  // Growing from 64 to 4096 and then dropping to 256 and 8 checks that long tables still give
  // short transforms the exact values of their own tables.
  for (uint32_t n : {64u, 4096u, 256u, 4096u, 8u}) {
    SCOPED_TRACE(n);
    RealFFTTables fresh;
    fresh.counts[0] = 0;
    const auto x = RandomFloats(n, 7 * n);
    for (int32_t direction : {1, -1}) {
      auto a = x, b = x;
      RealFFT(n, direction, a.data(), &shared);
      RealFFT(n, direction, b.data(), &fresh);
      EXPECT_EQ(a, b);
    }
    // Each table holds n/4 entries, 16 for n = 64.
    EXPECT_EQ(fresh.counts[0], static_cast<int32_t>(n / 4));
    EXPECT_EQ(fresh.counts[1], static_cast<int32_t>(n / 4));
  }
  // After the final call with n = 8 the counts still show 4096 / 4, so a shorter transform does
  // not shrink the tables.
  EXPECT_EQ(shared.counts[0], 1024);
  EXPECT_EQ(shared.counts[1], 1024);
}

TEST(RealFFT, UnsupportedLengthsLeaveDataAlone) {
  RealFFTTables tables;
  tables.counts[0] = 0;
  // Lengths below 4, lengths that are not powers of two, and one above 4096.
  for (uint32_t n : {0u, 2u, 3u, 12u, 8192u}) {
    std::vector<float> a(n, 1.0f);
    RealFFT(n, 1, a.data(), &tables);
    EXPECT_EQ(a, std::vector<float>(n, 1.0f)) << n;
  }
  // A refused length must not start building tables either.
  EXPECT_EQ(tables.counts[0], 0);
}

TEST(RealFFT, PortableAndSimdVersionsGiveIdenticalResults) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    // Separate tables, so that neither version works from entries the other one built.
    RealFFTTables a_tables, b_tables;
    a_tables.counts[0] = 0;
    b_tables.counts[0] = 0;
    for (int32_t direction : {1, -1}) {
      auto a = RandomFloats(n, 3 * n + 1), b = a;
      taudio::RealFFTPortable(n, direction, a.data(), &a_tables);
      taudio::RealFFTSse2(n, direction, b.data(), &b_tables);
      ASSERT_EQ(a, b) << n << " " << direction;
    }
  }
}

}  // namespace
