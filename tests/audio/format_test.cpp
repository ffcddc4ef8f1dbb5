// Stream parameters, band layout, packed floats and bit packing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/bit_reader.h"
#include "audio/bit_writer.h"
#include "audio/packed_float.h"
#include "audio/stream_params.h"

namespace taudio {
namespace {

struct LayoutCase {
  uint32_t rate, channels, n, overlap;
  std::vector<uint32_t> edges;
};

TEST(StreamParams, BandEdgesOfTheTellingExamples) {
  const std::vector<LayoutCase> cases = {
      {8000, 1, 512, 32, {0, 6, 12, 19, 25, 32, 40, 49, 58, 69, 81, 94, 110, 128, 148, 172, 201, 236, 256}},
      {22050, 1, 1024, 64,
       {0, 4, 9, 13, 18, 23, 29, 35, 42, 50, 58, 68, 79, 92, 107, 125, 146, 171, 204, 246, 297, 357, 441, 512}},
      {44100, 2, 4096, 256,
       {0, 4, 9, 13, 18, 23, 29, 35, 42, 50, 58, 68, 79, 92, 107, 125, 146, 171, 204, 246, 297, 357, 441, 557, 719,
        2048}},
      {200, 1, 512, 32, {0, 256}},  // H <= 100: one band over every bin
      {44100, 1, 2048, 128, {}},
      {22049, 2, 1024, 64, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rate * 10 + c.channels);
    StreamParams p;
    ASSERT_TRUE(ComputeStreamParams(c.rate, c.channels, p));
    EXPECT_EQ(p.frame_length, c.n);
    EXPECT_EQ(p.overlap, c.overlap);
    EXPECT_EQ(1u << p.overlap_shift, c.overlap);
    if (c.edges.empty()) continue;
    ASSERT_EQ(p.band_count + 1, c.edges.size());
    EXPECT_EQ(std::vector<uint32_t>(p.edges.begin(), p.edges.begin() + p.band_count + 1), c.edges);
  }
}

TEST(StreamParams, RefusesWhatCannotBeAStream) {
  StreamParams p;
  EXPECT_FALSE(ComputeStreamParams(0, 1, p));
  EXPECT_FALSE(ComputeStreamParams(44100, 0, p));
  EXPECT_FALSE(ComputeStreamParams(44100, 3, p));
  EXPECT_TRUE(ComputeStreamParams(1, 1, p));
  EXPECT_EQ(p.band_count, 1u);
  EXPECT_TRUE(ComputeStreamParams(0xFFFFFFFFu, 2, p));  // no overflow in the half rate
  EXPECT_EQ(p.half_rate, 0xFFFFFFFFu);
}

TEST(StreamParams, StepOfIndex) {
  EXPECT_EQ(StepFromIndex(0), 1.0f);
  EXPECT_NEAR(StepFromIndex(100), std::pow(10.0, 6.64), 1e3);
  EXPECT_GT(StepFromIndex(255), 1e16f);
}

TEST(PackedFloat, Encodings) {
  struct Case {
    float value;
    uint32_t exponent, mantissa, sign;
  };
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {-1.0f, 1, 1u << 22, 1},
      {1.0f, 1, 1u << 22, 0},
      {0.25f, 0, 1u << 21, 0},       // below 0.5: 23 fraction bits
      {0.5f, 0, 1u << 22, 0},        // 0.5 rounds to 0 (ties to even)
      {1.5f, 2, 3u << 20, 0},        // rounds to 2: two significant bits
      {2.5f, 2, 5u << 20, 0},        // rounds to 2 as well
      {1000.0f, 10, 1000u << 13, 0},
      {-2097151.0f, 21, 2097151u << 2, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    const uint32_t packed = PackFloat(c.value);
    EXPECT_EQ(packed & 31, c.exponent);
    EXPECT_EQ((packed >> 5) & 0x7FFFFF, c.mantissa);
    EXPECT_EQ(packed >> 28, c.sign);
    EXPECT_EQ(UnpackFloat(packed), c.value);
  }
  // Values that need rounding come back within half a unit of the 23rd bit.
  for (float v : {0.1f, -3.14159f, 12345.678f, 7654321.0f}) {
    const float back = UnpackFloat(PackFloat(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1.2e-7 + 1e-7) << v;
  }
  // Too large to hold: the largest magnitude, never a wrapped exponent.
  EXPECT_EQ(PackFloat(1e30f), 23u | (0x7FFFFFu << 5));
  // An exponent above 23 (never written) reads by the same rule and stays finite.
  EXPECT_EQ(UnpackFloat(31u | (0x7FFFFFu << 5) | (1u << 28)), -8388607.0f * 256.0f);
}

TEST(BitPacking, FieldsCrossWordsLowBitsFirst) {
  std::vector<uint8_t> area(16);
  BitWriter w(area);
  w.Write(0x1ABCDEF5, 29);
  w.Write(0x15555555, 29);  // 3 bits in word 0, 26 in word 1
  w.Write(1, 1);
  EXPECT_EQ(w.Finish(), 8u);
  EXPECT_FALSE(w.Overflowed());
  // Word 0: the first field, then the low three bits of the second (101).
  EXPECT_EQ(area[3] >> 5, 0b101u);
  BitReader r(area.data());
  EXPECT_EQ(r.Read(29), 0x1ABCDEF5u);
  EXPECT_EQ(r.WordsRead(), 1u);
  EXPECT_EQ(r.Read(29), 0x15555555u);
  EXPECT_EQ(r.WordsRead(), 2u);
  EXPECT_EQ(r.Read(1), 1u);
  EXPECT_EQ(r.Read(5), 0u);  // fill
  EXPECT_EQ(r.WordsRead(), 2u);
}

TEST(BitPacking, WriterStopsAtTheEndOfItsArea) {
  std::vector<uint8_t> area(8, 0xEE);
  BitWriter w(std::span<uint8_t>(area.data(), 4));
  w.Write(0xFFFFFFFF, 32);
  w.Write(0x12345678, 32);
  EXPECT_EQ(w.Finish(), 4u);
  EXPECT_TRUE(w.Overflowed());
  EXPECT_EQ(area[4], 0xEE);
}

}  // namespace
}  // namespace taudio

#include <random>

#include "audio/rounding.h"

namespace taudio {
namespace {

TEST(Rounding, HalfAwayFromZeroMatchesTheLibrary) {
  for (float v : {0.5f, -0.5f, 1.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f,
                  1e30f, -1e30f, 0.0f, -0.0f, 3.0f}) {
    EXPECT_EQ(RoundHalfAway(v), std::round(v)) << v;
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 100000; ++i) {
    float v;
    const uint32_t bits = rng();
    std::memcpy(&v, &bits, 4);
    if (std::isnan(v)) continue;
    ASSERT_EQ(RoundHalfAway(v), std::round(v)) << v;
  }
}

}  // namespace
}  // namespace taudio
