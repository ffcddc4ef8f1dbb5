// The decoder: first frame, cross-fade, bin-0-only frames, sample counts, short or
// corrupt input, and the portable and SIMD paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/bit_writer.h"
#include "audio/decoder_state.h"
#include "audio/packed_float.h"
#include "audio/sample_convert.h"
#include "audio/stream_params.h"
#include "stream_codec.h"
#include "taudio.h"

namespace taudio {
namespace {

// Feeds the decoder frames whose output can be worked out beforehand and compares samples, byte
// counts and the position after the frame. Some tests write the bit fields themselves through
// MakeFrame or a BitWriter and so do not depend on the encoder; those that need real streams take
// them from test::EncodeStream. A decoder keeps the last L samples of a frame and fades them into
// the next one, so the order of calls on one decoder matters, and tests comparing two paths give
// each path its own decoder.
struct DecoderDeleter {
  void operator()(TADecoder *d) const { TADecClose(d); }
};
using Decoder = std::unique_ptr<TADecoder, DecoderDeleter>;

// A frame with the given bin 0 and, optionally, coefficients from index 2 on; every
// group coded on its own. Step indices are all `step_index`.
std::vector<uint8_t> MakeFrame(uint32_t rate, uint32_t channels, float c0, float c1,
                               const std::vector<int16_t> &q = {}, uint32_t step_index = 0) {
  StreamParams p;
  ComputeStreamParams(rate, channels, p);
  // Start at the largest frame size and shrink to what Finish reports, so that callers can take
  // frame.size() as the coded length when they check the next pointer.
  std::vector<uint8_t> area(kMaxFrameBytes);
  BitWriter w(area);
  w.Write(PackFloat(c0), 29);
  w.Write(PackFloat(c1), 29);
  for (uint32_t j = 0; j < p.band_count; ++j) w.Write(step_index, 8);
  for (uint32_t i = 2; i < p.frame_length; i += 8) {
    // Groups start at index 2, so the last one is cut at N: for N = 512 it starts at 506 and holds
    // 6 values.
    const uint32_t end = std::min(i + 8, p.frame_length);
    uint32_t largest = 0;
    for (uint32_t k = i; k < end; ++k) largest = std::max<uint32_t>(largest, k < q.size() ? std::abs(q[k]) : 0);
    // Just enough bits for the largest magnitude: 3 needs 2 bits. A group of zeros gets width 0,
    // and the loop below then writes nothing for it.
    const auto width = static_cast<uint32_t>(std::bit_width(largest));
    w.Write(0, 1);
    w.Write(width, 4);
    for (uint32_t k = i; k < end && width > 0; ++k) {
      const int32_t v = k < q.size() ? q[k] : 0;
      w.Write(static_cast<uint32_t>(std::abs(v)), width);
      // A sign bit follows non-zero magnitudes only. At width 2, a 3 takes 3 bits and a 0 takes 2.
      if (v != 0) w.Write(v < 0 ? 1 : 0, 1);
    }
  }
  area.resize(w.Finish());
  return area;
}

// The decoder's output for a frame holding only bin 0: (C0 + C1 (-1)^j) / sqrt(N).
int16_t BinZeroSample(float c0, float c1, uint32_t n, uint32_t j) {
  // Pack and unpack first, so that the expected value starts from the same rounded floats the
  // decoder reads.
  const float a0 = UnpackFloat(PackFloat(c0)), a1 = UnpackFloat(PackFloat(c1));
  const float y = (j & 1) ? 0.5f * (a0 - a1) : 0.5f * (a0 + a1);
  // The 0.5 in y and the 2 here cancel, leaving 1 / sqrt(N). For N = 1024, C0 = 1000 and C1 = 300,
  // sample 0 is 650 * 0.0625 = 40.625, which rounds to 41. Nothing saturates here, so callers must
  // pick values that fit 16 bits.
  const auto scale = static_cast<float>(2.0L / std::sqrt(static_cast<long double>(n)));
  return static_cast<int16_t>(std::lrint(static_cast<double>(y) * scale));
}

// A new decoder has no saved overlap, so even the first 64 samples must come out without any fade.
// The 1920 bytes are N - L = 1024 - 64 = 960 samples of 2 bytes.
TEST(Decoder, FirstFrameIsTheInverseTransformOfBinZeroAsIs) {
  Decoder d(TADecOpen(22050, 1));
  ASSERT_TRUE(d);
  const auto frame = MakeFrame(22050, 1, 1000.0f, 300.0f);
  uint32_t bytes = 0;
  const void *next = nullptr;
  const int16_t *out = TADecFrame(d.get(), frame.data(), &bytes, &next);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(bytes, 1920u);
  EXPECT_EQ(static_cast<const uint8_t *>(next), frame.data() + frame.size());
  for (uint32_t j = 0; j < 960; ++j) ASSERT_EQ(out[j], BinZeroSample(1000.0f, 300.0f, 1024, j)) << j;
  EXPECT_EQ(out[0], 41);  // (1000 + 300) / 32
  EXPECT_EQ(out[1], 22);  // (1000 - 300) / 32 = 21.875
}

TEST(Decoder, CrossFadeRoundsTowardMinusInfinity) {
  // L = 32. Frame pairs (previous, current) made of bin 0 only, so that the saved and
  // the new samples alternate in sign.
  const float root = std::sqrt(512.0f);
  // With C1 = sqrt(512) and N = 512 the samples are +1 and -1 in turn, so multiples of root give
  // small whole numbers. Index 1 is the first negative sample and the first to mix both frames.
  struct Case {
    float previous_c1, current_c1;
    int16_t saved1, out1, faded1;
  };
  const Case cases[] = {
      {3 * root, 3 * root, -3, -3, -3},  // (31 * -3 + 1 * -3) / 32 = -3
      {0.0f, root, 0, -1, -1},           // -1/32 rounds down to -1, not to 0
  };
  for (const auto &c : cases) {
    Decoder d(TADecOpen(8000, 1));
    const auto first = MakeFrame(8000, 1, 0.0f, c.previous_c1);
    const auto second = MakeFrame(8000, 1, 0.0f, c.current_c1);
    const int16_t *out = TADecFrame(d.get(), first.data(), nullptr, nullptr);
    // Copy the overlap before the second call, because out points into the decoder's own area,
    // which that call decodes into.
    std::vector<int16_t> saved(out + 480, out + 512);
    // The decoder's own area holds all N samples; the last L are the saved overlap.
    EXPECT_EQ(saved[1], c.saved1);
    out = TADecFrame(d.get(), second.data(), nullptr, nullptr);
    EXPECT_EQ(out[1], c.faded1);
    for (int32_t i = 0; i < 32; ++i) {
      const int32_t fresh = BinZeroSample(0.0f, c.current_c1, 512, static_cast<uint32_t>(i));
      // The old frame's weight falls from 32 to 1 as i rises, so sample 0 is purely the saved one
      // and sample 31 is still 1/32 old. The floor matters for negative sums, where integer
      // division would round toward zero instead.
      const int32_t want = static_cast<int32_t>(std::floor(((32 - i) * saved[i] + i * fresh) / 32.0));
      ASSERT_EQ(out[i], want) << i;
    }
    // Index 40 lies beyond the 32 overlapped samples, so the new frame must show there unmixed.
    EXPECT_EQ(out[40], BinZeroSample(0.0f, c.current_c1, 512, 40));
  }
}

TEST(Decoder, SampleCountsPerFrame) {
  struct Case {
    uint32_t rate, channels, bytes;
  };
  // The byte count is (N - L) * 2 over both channels together: 4096 - 256 = 3840 samples give 7680
  // bytes, and 512 - 32 = 480 give 960.
  for (const auto &c : {Case{44100, 2, 7680}, Case{22050, 1, 1920}, Case{8000, 1, 960}, Case{48000, 1, 3840}}) {
    Decoder d(TADecOpen(c.rate, c.channels));
    const auto frame = MakeFrame(c.rate, c.channels, 0.0f, 0.0f);
    uint32_t bytes = 0;
    const void *next = nullptr;
    TADecFrame(d.get(), frame.data(), &bytes, &next);
    EXPECT_EQ(bytes, c.bytes) << c.rate;
    // Frames are made of whole 32-bit words, so the next one must start a multiple of 4 bytes on.
    EXPECT_EQ((static_cast<const uint8_t *>(next) - frame.data()) % 4, 0);
  }
}

TEST(Decoder, QuantisedCoefficientsAreScaledByTheirBandStep) {
  // One coefficient (bin 5, real part) of 3 at step index 30: a cosine of amplitude
  // 3 * 10^(0.0664*30) * 2 / sqrt(N).
  std::vector<int16_t> q(512);
  // Index 2k holds the real part of bin k, so index 10 is bin 5. The step is 10^1.992, about 98.2,
  // which makes the amplitude 3 * 98.2 * 2 / 22.63, about 26.
  q[10] = 3;
  Decoder d(TADecOpen(8000, 1));
  const auto frame = MakeFrame(8000, 1, 0.0f, 0.0f, q, 30);
  const int16_t *out = TADecFrame(d.get(), frame.data(), nullptr, nullptr);
  const double amplitude = 3 * StepFromIndex(30) * 2 / std::sqrt(512.0);
  // Stop at 480, the samples this frame delivers. The stride of 37 lands on many different phases
  // of the cosine, and the tolerance of 1 leaves room for rounding to whole samples.
  for (uint32_t j = 0; j < 480; j += 37)
    EXPECT_NEAR(out[j], amplitude * std::cos(2 * M_PI * 5 * j / 512), 1.0) << j;
}

TEST(Decoder, RefusesWhatCannotBeAStreamAndNullInput) {
  EXPECT_EQ(TADecOpen(0, 1), nullptr);
  EXPECT_EQ(TADecOpen(44100, 3), nullptr);
  // Called directly because unique_ptr skips its deleter for a null pointer and would never
  // exercise this case.
  TADecClose(nullptr);
  Decoder d(TADecOpen(44100, 2));
  EXPECT_EQ(TADecFrame(d.get(), nullptr, nullptr, nullptr), nullptr);
  uint8_t word[4] = {};
  EXPECT_EQ(TADecFrame(nullptr, word, nullptr, nullptr), nullptr);
}

TEST(Decoder, BoundedFrameThatRunsPastItsDataYieldsSilence) {
  // Three loud frames of a real stream; the second is cut short.
  const auto stream = test::EncodeStream(test::Sine(3 * 960, 1, 22050, 440, 12000), 22050, 1, 0);
  // Assert rather than expect, because the lengths at indices 0 to 2 are read below.
  ASSERT_GE(stream.frame_lengths.size(), 3u);
  const uint32_t first_len = stream.frame_lengths[0], second_len = stream.frame_lengths[1];
  Decoder d(TADecOpen(22050, 1));
  const uint8_t *p = stream.bytes.data();
  // Starts at 7 so that the check for 0 passes only if the call really writes the flag.
  uint32_t bytes = 0, overrun = 7;
  const void *next = nullptr;
  TADecFrameBounded(d.get(), p, first_len, &bytes, &next, &overrun);
  EXPECT_EQ(overrun, 0u);
  EXPECT_EQ(next, p + first_len);
  // One whole word short, one byte short, and no data at all. Frames are whole words, so one
  // missing byte already makes the last word incomplete.
  for (uint32_t cut : {second_len - 4, second_len - 1, 0u}) {
    Decoder fresh(TADecOpen(22050, 1));
    // Decode the loud first frame so that a loud overlap is waiting. The cut frame must then be
    // silent from its first sample, with no fade-out of that overlap.
    TADecFrameBounded(fresh.get(), p, first_len, nullptr, nullptr, nullptr);
    const int16_t *out = TADecFrameBounded(fresh.get(), p + first_len, cut, &bytes, &next, &overrun);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(overrun, 1u) << cut;
    EXPECT_EQ(bytes, 1920u);
    // The position stops at the end of the data that was offered, not where the whole frame would
    // have ended.
    EXPECT_EQ(next, p + first_len + cut);
    EXPECT_TRUE(std::all_of(out, out + 960, [](int16_t s) { return s == 0; }));
    // The next frame fades in from silence: its first sample is silent.
    out = TADecFrameBounded(fresh.get(), p + first_len + second_len, stream.frame_lengths[2], nullptr, nullptr,
                            &overrun);
    EXPECT_EQ(overrun, 0u);
    // Sample 0 of a fade takes its full weight from the saved overlap, so a zero here shows that
    // the cut frame left silence behind.
    EXPECT_EQ(out[0], 0);
  }
}

TEST(Decoder, BoundedAndTrustingEntryPointsAgreeOnWholeFrames) {
  const auto stream = test::EncodeStream(test::Noise(6000, 3, 8000), 16000, 1, 2);
  Decoder a(TADecOpen(16000, 1)), b(TADecOpen(16000, 1));
  const uint8_t *p = stream.bytes.data();
  for (uint32_t len : stream.frame_lengths) {
    uint32_t bytes_a = 0, bytes_b = 0, overrun = 1;
    const void *next_a = nullptr, *next_b = nullptr;
    const int16_t *out_a = TADecFrame(a.get(), p, &bytes_a, &next_a);
    const int16_t *out_b = TADecFrameBounded(b.get(), p, len, &bytes_b, &next_b, &overrun);  // exactly its length
    EXPECT_EQ(overrun, 0u);
    EXPECT_EQ(next_a, next_b);
    EXPECT_EQ(std::vector<int16_t>(out_a, out_a + bytes_a / 2), std::vector<int16_t>(out_b, out_b + bytes_b / 2));
    p += len;
  }
}

TEST(Decoder, GarbageNeverReadsPastTheBoundAndSaturates) {
  std::mt19937 rng(11);
  // One decoder serves the 50 rounds, so whatever state a garbage frame leaves behind is carried
  // into the next.
  Decoder d(TADecOpen(44100, 2));
  std::vector<uint8_t> data(600);
  for (int round = 0; round < 50; ++round) {
    for (auto &b : data) b = static_cast<uint8_t>(rng());
    // Between 0 and 599 bytes are offered, yet the call must still return a buffer and report a
    // full frame of 7680 bytes.
    const uint32_t available = static_cast<uint32_t>(rng() % data.size());
    uint32_t bytes = 0, overrun = 0;
    const void *next = nullptr;
    ASSERT_NE(TADecFrameBounded(d.get(), data.data(), available, &bytes, &next, &overrun), nullptr);
    EXPECT_LE(static_cast<const uint8_t *>(next), data.data() + available);
    EXPECT_EQ(bytes, 7680u);
  }
  // Exponent fields of 31 with the largest mantissas: far beyond 16 bits, saturated.
  const uint32_t huge = 31u | (0x7FFFFFu << 5);
  std::vector<uint8_t> frame(kMaxFrameBytes, 0);
  BitWriter w(frame);
  w.Write(huge, 29);
  w.Write(huge, 29);
  Decoder e(TADecOpen(44100, 2));
  const int16_t *out = TADecFrame(e.get(), frame.data(), nullptr, nullptr);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
}

// The count is 58 + 25 * 8 = 258 bits of head, 511 groups of 133 bits, and a last group of 9 + 6 *
// 16 = 105 bits. That makes 68326 bits, rounded up to 2136 words or 8544 bytes.
TEST(Decoder, TheLongestPossibleFrameFitsTheBound) {
  // Every group alone at width 15 with every value non-zero (133 bits a group), and
  // the last, cut group as a run (9 header bits): exactly the largest frame.
  std::vector<uint8_t> frame(kMaxFrameBytes + 64, 0xAB);
  BitWriter w(std::span<uint8_t>(frame.data(), kMaxFrameBytes));
  w.Write(0, 29);
  w.Write(0, 29);
  for (int j = 0; j < 25; ++j) w.Write(0, 8);
  for (uint32_t i = 2; i < 4096; i += 8) {
    if (i + 8 < 4096) {
      w.Write(0, 1);
    } else {
      // The flag goes in the lowest bit and the run code 15 above it, since fields are written low
      // bits first.
      w.Write(1 | (15u << 1), 5);
    }
    w.Write(15, 4);
    // The magnitude fills the low 15 bits and the sign is bit 15, so one 16-bit write matches a
    // width-15 field followed by its sign.
    for (uint32_t k = i; k < std::min(i + 8, 4096u); ++k) w.Write(32767 | (1u << 15), 16);
  }
  ASSERT_EQ(w.Finish(), kMaxFrameBytes);
  ASSERT_FALSE(w.Overflowed());
  Decoder d(TADecOpen(44100, 2));
  uint32_t overrun = 1;
  const void *next = nullptr;
  TADecFrameBounded(d.get(), frame.data(), kMaxFrameBytes, nullptr, &next, &overrun);
  EXPECT_EQ(overrun, 0u);
  EXPECT_EQ(next, frame.data() + kMaxFrameBytes);
  TADecFrameBounded(d.get(), frame.data(), kMaxFrameBytes - 1, nullptr, &next, &overrun);
  EXPECT_EQ(overrun, 1u);
}

TEST(Decoder, PortableAndSimdPathsGiveIdenticalSamples) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-2.0e6f, 2.0e6f);
  std::vector<float> in(4096);
  // At the scale 1/64 the random values stay within about 31250 and do not saturate; the special
  // values below cover the ends of the range.
  for (auto &v : in) v = u(rng);
  in[0] = NAN;
  in[1] = INFINITY;
  in[2] = -INFINITY;
  in[3] = 32767.5f * 64;  // ties at the scale 1/64
  in[4] = -32768.5f * 64;
  in[5] = 2.5f * 64;
  in[6] = -1.5f * 64;
  std::vector<int16_t> a(4096), b(4096);
  ConvertSamplesPortable(in.data(), 1.0f / 64, a.data(), 4096);
  ConvertSamplesSse2(in.data(), 1.0f / 64, b.data(), 4096);
  EXPECT_EQ(a, b);
  // Ties go to the even neighbour: 32767.5 becomes 32768 and is then clamped, -32768.5 becomes
  // -32768, 2.5 becomes 2 and -1.5 becomes -2.
  EXPECT_EQ(a[3], 32767);
  EXPECT_EQ(a[4], -32768);
  EXPECT_EQ(a[5], 2);
  EXPECT_EQ(a[6], -2);

  // Whole streams decode the same either way.
  const auto stream = test::EncodeStream(test::Noise(20000, 9, 20000), 44100, 2, 0);
  Decoder portable(TADecOpen(44100, 2)), fast(TADecOpen(44100, 2));
  UsePortableDecoder(*portable, true);
  const uint8_t *p = stream.bytes.data();
  for (uint32_t len : stream.frame_lengths) {
    const int16_t *x = TADecFrame(portable.get(), p, nullptr, nullptr);
    const int16_t *y = TADecFrame(fast.get(), p, nullptr, nullptr);
    // 3840 is N - L at 44100 stereo. Both decoders run through the whole stream, so a difference
    // in a saved overlap would show up in the following frame.
    ASSERT_TRUE(std::equal(x, x + 3840, y));
    p += len;
  }
}

}  // namespace
}  // namespace taudio
