// Each subsystem's kernels chosen for this processor against its portable ones, on
// random data of awkward sizes: the outputs must be identical bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "audio/noise_terms.h"
#include "audio/real_fft.h"
#include "audio/sample_convert.h"
#include "platform/cpu_features.h"
#include "taudio.h"
#include "zelm/encoder/forward_transform.h"
#include "zelm/encoder/motion_search.h"
#include "zelm/encoder/run_coding.h"
#include "zelm/encoder/sad.h"

namespace {

using orv::platform::CpuFeaturesPresent;

// The values lie between -scale and scale and depend only on the arguments, so a failing case
// repeats with the same input.
std::vector<float> RandomFloats(size_t n, float scale, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-scale, scale);
  std::vector<float> v(n);
  for (float &x : v) x = value(random);
  return v;
}

// The mask is state shared by the whole process, so it goes back to all ones before the test ends.
// The check in between is an EXPECT, which does not return on failure; an ASSERT there could leave
// later tests running with no features.
TEST(KernelTables, ThePortableSwitchLeavesNoFeatures) {
  const uint32_t present = CpuFeaturesPresent();
  orv::platform::SetCpuMask(0);
  EXPECT_EQ(orv::platform::CpuFeatures(), 0u);
  orv::platform::SetCpuMask(~0u);
  EXPECT_EQ(orv::platform::CpuFeatures(), present);
}

TEST(KernelTables, AudioRealTransform) {
  // The feature bits passed in select the kernel, and 0 selects the portable one. On a processor
  // with no features both calls get 0 and the comparison holds trivially.
  const auto chosen = taudio::RealFFTFor(CpuFeaturesPresent());
  const auto portable = taudio::RealFFTFor(0);
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    for (int32_t direction : {1, -1}) {
      // The transform works in place, so b must be copied before either kernel runs. The seed
      // differs by direction: for n = 4 it is 5 with direction 1 and 3 with -1.
      auto a = RandomFloats(n, 1000.0f, n + direction);
      auto b = a;
      // Each kernel gets zeroed tables of its own, so neither can use what the other, or an
      // earlier size, left behind.
      RealFFTTables ta{}, tb{};
      portable(n, direction, a.data(), &ta);
      chosen(n, direction, b.data(), &tb);
      // Comparing bytes tells 0.0 from -0.0, which == calls equal, and accepts identical NaNs,
      // which == rejects.
      ASSERT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(float)), 0) << n << " " << direction;
    }
  }
}

TEST(KernelTables, AudioSampleConversion) {
  const auto chosen = taudio::ConvertSamplesFor(CpuFeaturesPresent());
  const auto portable = taudio::ConvertSamplesFor(0);
  for (uint32_t count : {8u, 64u, 2048u}) {
    // Scaled by 1/64 the inputs reach about 46875 either way, past the int16_t limits of -32768
    // and 32767, so out-of-range samples are compared too.
    auto in = RandomFloats(count, 3.0e6f, count);
    // 64 and 1/64 are exact in binary, so these scale to exactly 0.5, -1.5 and 2.5. Rounding to
    // even gives 0, -2 and 2, where rounding halves away from zero would give 1, -2 and 3.
    in[0] = 0.5f * 64, in[1] = -1.5f * 64, in[2] = 2.5f * 64;  // ties go to even
    std::vector<int16_t> a(count), b(count);
    portable(in.data(), 1.0f / 64, a.data(), count);
    chosen(in.data(), 1.0f / 64, b.data(), count);
    ASSERT_EQ(a, b) << count;
  }
}

TEST(KernelTables, AudioNoiseTerms) {
  const auto chosen = taudio::NoiseTermsFor(CpuFeaturesPresent());
  const auto portable = taudio::NoiseTermsFor(0);
  // Lengths 1 and 3 are shorter than a group of four floats, 4 fills one group, and 17 leaves one
  // float over after four groups.
  for (uint32_t count : {1u, 3u, 4u, 17u, 256u}) {
    const auto a = RandomFloats(count, 5000.0f, count * 7);
    std::vector<float> x(count), y(count);
    const float t = 13.7f;
    portable(a.data(), count, t, 1.0f / t, x.data());
    chosen(a.data(), count, t, 1.0f / t, y.data());
    ASSERT_EQ(std::memcmp(x.data(), y.data(), count * sizeof(float)), 0) << count;
  }
}

TEST(KernelTables, CompressedVideoBlockSad) {
  const auto chosen = zelm::encoder::SadKernelsFor(CpuFeaturesPresent());
  const auto portable = zelm::encoder::SadKernelsFor(0);
  std::mt19937 random(11);
  std::vector<uint8_t> a(40 * 24), b(40 * 24);
  for (int round = 0; round < 200; ++round) {
    for (auto &v : a) v = static_cast<uint8_t>(random());
    // &v - b.data() is the index of v, so a must be filled first. In even rounds each byte of b is
    // its counterpart in a plus 0 to 4, modulo 256: 254 + 3 becomes 1.
    for (auto &v : b) v = static_cast<uint8_t>(round % 2 ? random() : a[&v - b.data()] + random() % 5);
    // Starts 0 to 15 bytes in give the kernels unaligned pointers, and the different strides, 40
    // and 24, show up a kernel that mixes them.
    const uint8_t *pa = a.data() + random() % 16, *pb = b.data() + random() % 16;
    ASSERT_EQ(chosen.sad(pa, 40, pb, 24), portable.sad(pa, 40, pb, 24)) << round;
    // The returned values must agree even where the SAD exceeds the limit, so a kernel that gives
    // up early has to return what the portable one returns.
    for (uint32_t limit : {0u, 1u, 100u, 1000u, 5000u, 20000u})
      ASSERT_EQ(chosen.bounded(pa, 40, pb, 24, limit), portable.bounded(pa, 40, pb, 24, limit)) << round;
    ASSERT_EQ(chosen.scaled(pb, pa, 40), portable.scaled(pb, pa, 40)) << round;
    // A kernel set may lack this entry, so test the pointer before calling. Each of its eight
    // results must equal a single portable SAD with pa moved along by 0 to 7 bytes.
    if (chosen.row_of_8) {
      uint16_t sads[8];
      chosen.row_of_8(pb, 24, pa, 40, sads);
      for (int i = 0; i < 8; ++i) ASSERT_EQ(sads[i], portable.sad(pb, 24, pa + i, 40)) << round << " offset " << i;
    }
  }
}

// The motion search finds the same offset and SAD with every kernel set: on noise, on
// a smooth plane full of ties, and on a shifted copy, for blocks at the plane's edges.
TEST(KernelTables, CompressedVideoMotionSearch) {
  const auto chosen = zelm::encoder::SadKernelsFor(CpuFeaturesPresent());
  const auto portable = zelm::encoder::SadKernelsFor(0);
  std::mt19937 random(19);
  const uint32_t w = 72, h = 48;
  std::vector<uint8_t> source(w * h), reference(w * h);
  for (int kind = 0; kind < 3; ++kind) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // Steps five pixels wide and seven high repeat each value, so many offsets give equal SADs
        // and the order of the search decides between them.
        const auto smooth = static_cast<uint8_t>(x / 5 + y / 7);
        reference[y * w + x] = kind == 0 ? static_cast<uint8_t>(random()) : smooth;
      }
    // This needs a finished reference plane, because kind 2 reads three rows down and five pixels
    // right, wrapping at the edges: x = 70 reads column 75 % 72 = 3.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        source[y * w + x] = kind == 2 ? reference[((y + 3) % h) * w + (x + 5) % w]
                                      : static_cast<uint8_t>(reference[y * w + x] + random() % 3);
    const zelm::encoder::PlaneView s{source.data(), static_cast<int32_t>(w), w, h};
    const zelm::encoder::PlaneView r{reference.data(), static_cast<int32_t>(w), w, h};
    for (uint32_t y = 0; y < h; y += 8)
      for (uint32_t x = 0; x < w; x += 8) {
        const auto a = zelm::encoder::SearchMotion(s, r, x, y, chosen);
        const auto b = zelm::encoder::SearchMotion(s, r, x, y, portable);
        // Equal SADs alone would not prove the same choice among ties, so the offsets are compared
        // as well.
        ASSERT_EQ(a.dx, b.dx) << kind << " " << x << "," << y;
        ASSERT_EQ(a.dy, b.dy) << kind << " " << x << "," << y;
        ASSERT_EQ(a.sad, b.sad) << kind << " " << x << "," << y;
      }
  }
}

TEST(KernelTables, CompressedVideoQuantisation) {
  // QuantiseAvx2 is called directly, without a dispatcher, so this check has to come before it.
  if (!(CpuFeaturesPresent() & orv::platform::kCpuAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    // Transformed values of every size, the wrapped extremes among them, and blocks
    // whose only non-zero coefficient is the DC.
    zelm::encoder::BlockSamples t{};
    for (int p = 0; p < 64; ++p) {
      const uint32_t r = static_cast<uint32_t>(random());
      t[p] = round % 5 == 0 ? (p ? 0 : static_cast<int32_t>(r % 600000))
             : round % 5 == 1 ? static_cast<int32_t>(r)
                              : static_cast<int32_t>(r % 200000) - 100000;
    }
    // INT32_MIN has no positive counterpart in int32_t, which makes it the hard case for code that
    // takes magnitudes. Round 7 puts it in t[7]; rounds not divisible by 7 write the old value
    // back.
    t[round % 64] = round % 7 == 0 ? INT32_MIN : t[round % 64];
    const auto &table = round % 2 ? zelm::kIntraQuant : zelm::kInterQuant;
    zelm::Coefficients simd, portable;
    const bool a = zelm::encoder::QuantiseAvx2(t, table[round % 16], simd);
    const bool b = zelm::encoder::Quantise(t, table[round % 16], portable);
    ASSERT_EQ(simd, portable) << round;
    ASSERT_EQ(a, b) << round;
  }
}

TEST(KernelTables, CompressedVideoScanPatternChoice) {
  if (!(CpuFeaturesPresent() & orv::platform::kCpuSsse3)) GTEST_SKIP() << "no SSSE3 on this processor";
  std::mt19937 random(13);
  std::array<uint8_t, 64> block;
  for (int round = 0; round < 3000; ++round) {
    // Noise, gradients in every direction, few levels (ties between patterns) and flat.
    const int kind = round % 4;
    // The casts come before the subtraction because random() is unsigned. Slopes of -4 to 4 keep
    // the gradients within 72 to 186, so they never wrap in a byte.
    const int dx = static_cast<int>(random() % 9) - 4, dy = static_cast<int>(random() % 9) - 4;
    for (int p = 0; p < 64; ++p) {
      const int r = p / 8, c = p % 8;
      block[p] = kind == 0   ? static_cast<uint8_t>(random())
                 : kind == 1 ? static_cast<uint8_t>(128 + dx * c + dy * r + static_cast<int>(random() % 3))
                 : kind == 2 ? static_cast<uint8_t>(random() % 2 * 200)
                             : 77;
    }
    // On flat blocks the pixels cannot favour a pattern, so both routines must also settle ties
    // alike.
    ASSERT_EQ(zelm::encoder::ChooseScanPatternSsse3(block.data()), zelm::encoder::ChooseScanPattern(block.data()))
        << round;
  }
}

}  // namespace
