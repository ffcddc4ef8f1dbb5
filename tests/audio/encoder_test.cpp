// The encoder: silence, floors and levels, short and exact stream ends, represented
// counts, carried floors, run coding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/bit_reader.h"
#include "audio/masking.h"
#include "audio/stream_params.h"
#include "stream_codec.h"
#include "taudio.h"

namespace taudio {
namespace {

// Encodes known signals and checks the coded frames: their step indices, sizes, run entries and
// represented byte counts. EncodeOne fills the encoder's own input buffer and copies the result
// out, and ReadHead reads back the fields up to the step indices. The encoder keeps samples and
// floors from one frame to the next, so each test opens its own and the order of frames matters.
// Whole streams go through test::EncodeStream, and two tests compare an independent calculation or
// a second code path with the encoder's choice.
struct EncoderDeleter {
  void operator()(TAEncoder *e) const { TAEncClose(e); }
};
using Encoder = std::unique_ptr<TAEncoder, EncoderDeleter>;

struct Frame {
  std::vector<uint8_t> bytes;
  uint32_t represented = 0;
};

Frame EncodeOne(TAEncoder *e, const std::vector<int16_t> &samples, uint32_t level) {
  void *where = nullptr;
  uint32_t capacity = 0;
  // Ask for the buffer before each frame, since the room left in it depends on the samples kept
  // from the frame before.
  TAEncGetInput(e, &where, &capacity);
  // The capacity is in bytes, and a sample vector longer than the room is cut to fit.
  const auto bytes = static_cast<uint32_t>(std::min<size_t>(capacity, samples.size() * 2));
  std::memcpy(where, samples.data(), bytes);
  uint32_t length = 0;
  Frame f;
  const auto *p = static_cast<const uint8_t *>(TAEncFrame(e, level, bytes, &length, &f.represented));
  // Copy the bytes out so that the Frame stays usable after further calls or after the encoder is
  // closed.
  f.bytes.assign(p, p + length);
  return f;
}

// The fields of a frame up to its step indices.
struct Head {
  // The raw 29-bit packed fields, not unpacked, so tests can compare them with 0 exactly.
  uint32_t c0, c1;
  std::vector<uint32_t> steps;
};

Head ReadHead(const Frame &f, uint32_t bands) {
  std::vector<uint8_t> padded = f.bytes;
  // The reader is given no length, so zero bytes follow the frame in case it reads beyond a short
  // one.
  padded.resize(padded.size() + 256);
  BitReader r(padded.data());
  // Values inside braces are evaluated left to right, so c0 is read before c1, as the stream
  // requires.
  Head h{r.Read(29), r.Read(29), {}};
  for (uint32_t j = 0; j < bands; ++j) h.steps.push_back(r.Read(8));
  return h;
}

uint32_t FloorIndex(uint32_t band, uint32_t level) {
  // The exponent grows by a quarter per level: 0.25 at level 0 and 25 at level 99. A base below 1
  // therefore shrinks toward 0, and the clamp lifts it back to 1, which is index 0.
  long double a0 = std::pow(static_cast<long double>(kHearingFloor[band]) * 0.5, (level + 1.0L) * 0.25);
  a0 = std::clamp(a0, 1.0L, 17592186044416.0L);
  const auto db = static_cast<float>(10 * std::log10(static_cast<long double>(static_cast<float>(a0))));
  // One index is 0.664 dB. At level 0 band 0 has 14.25 dB, and 14.25 / 0.664 = 21.46 gives 21; the
  // upper clamp 2^44 is 132.45 dB and gives 199.
  return static_cast<uint32_t>(std::nearbyint(db * (1 / 0.664)));
}

TEST(Encoder, SilenceKeepsEveryBandAtItsFloorAndCodesNoCoefficient) {
  // Level 99 is there to reach both ends of the clamp in FloorIndex.
  for (uint32_t level : {0u, 3u, 99u}) {
    SCOPED_TRACE(level);
    Encoder e(TAEncOpen(44100, 2));
    const Frame f = EncodeOne(e.get(), std::vector<int16_t>(4096, 0), level);
    const Head h = ReadHead(f, 25);
    EXPECT_EQ(h.c0, 0u);
    EXPECT_EQ(h.c1, 0u);
    for (uint32_t j = 0; j < 25; ++j) EXPECT_EQ(h.steps[j], FloorIndex(j, level)) << j;
    // 58 + 200 bits, then 512 groups of width 0: runs of 64 groups, 9 bits each.
    EXPECT_EQ(f.bytes.size(), (58 + 200 + 8 * 9 + 31) / 32 * 4);
  }
  EXPECT_EQ(FloorIndex(0, 0), 21u);    // about 26.6: 14.25 dB
  EXPECT_EQ(FloorIndex(0, 99), 199u);  // 2^44
  EXPECT_EQ(FloorIndex(13, 99), 0u);   // floor value below 2: step 1
}

TEST(Encoder, AllZeroGroupsAtTheShortestFrameAreOneNineBitEntry) {
  Encoder e(TAEncOpen(8000, 1));
  const Frame f = EncodeOne(e.get(), std::vector<int16_t>(512, 0), 0);
  // 18 bands at 8000 mono give 202 bits. With the 9-bit run entry that is 211, rounded up to 7
  // words or 28 bytes.
  const uint32_t bits = 58 + 18 * 8;
  ASSERT_EQ(f.bytes.size(), (bits + 9 + 31) / 32 * 4);
  std::vector<uint8_t> padded = f.bytes;
  padded.resize(padded.size() + 8);
  BitReader r(padded.data());
  // Read the 202 bits two at a time just to reach the first group; the count must stay even for
  // this to stop exactly there.
  for (uint32_t skipped = 0; skipped < bits; skipped += 2) r.Read(2);
  EXPECT_EQ(r.Read(1), 1u);   // a run
  EXPECT_EQ(r.Read(4), 15u);  // of 64 groups, cut at N
  EXPECT_EQ(r.Read(4), 0u);   // width 0
  // 211 bits leave 19 in the last word, so 13 fill bits remain and must be zero.
  EXPECT_EQ(r.Read(32 - (bits + 9) % 32), 0u);  // fill
}

TEST(Encoder, ShortFirstFrameIsPaddedAndRepresentsOnlyItsInput) {
  Encoder e(TAEncOpen(22050, 1));
  std::vector<int16_t> samples = test::Sine(500, 1, 22050, 300, 8000);
  const Frame f = EncodeOne(e.get(), samples, 0);
  // 500 samples of 2 bytes. The padding up to 1024 samples must not be counted.
  EXPECT_EQ(f.represented, 1000u);
  TADecoder *d = TADecOpen(22050, 1);
  const int16_t *out = TADecFrame(d, f.bytes.data(), nullptr, nullptr);
  // The first frame is not faded, so its first 500 samples line up directly with the input.
  std::vector<int16_t> decoded(out, out + 500);
  EXPECT_GT(test::SignalToNoiseDb(samples, decoded), 14.0);
  // Past the input: the repeated last sample.
  EXPECT_NEAR(out[700], samples.back(), 300);
  TADecClose(d);
}

TEST(Encoder, RepresentedCountsAddUpToTheInput) {
  struct Case {
    uint32_t rate, channels, samples;
    size_t frames;
  };
  // N - L = 960 (22050 mono) and 3840 (44100 stereo) samples per frame after the first.
  const Case cases[] = {
      {22050, 1, 1024, 2},           // one full first frame: one more represents L samples
      {22050, 1, 1024 + 960, 3},     // ends on a full later frame
      {22050, 1, 1500, 2},
      {44100, 2, 4096 * 3 + 10, 4},
      {22050, 1, 1, 1},
  };
  // A full first frame of 1024 samples represents 960, and the 64 it keeps need a second frame.
  // For 12298 stereo samples, three frames cover 11520 and a fourth the remaining 778.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.samples);
    const auto stream = test::EncodeStream(test::Noise(c.samples, 1, 1000), c.rate, c.channels, 0);
    EXPECT_EQ(stream.frame_lengths.size(), c.frames);
    EXPECT_EQ(stream.decoded_bytes, 2u * c.samples);
    const uint32_t full = c.rate == 22050 ? 1920u : 7680u;
    // Writing i + 1 < size leaves out the last frame, and a stream of one frame runs no iteration.
    for (size_t i = 0; i + 1 < stream.represented.size(); ++i) EXPECT_EQ(stream.represented[i], full);
    EXPECT_LT(stream.represented.back(), full);
    for (uint32_t len : stream.frame_lengths) EXPECT_EQ(len % 4, 0u);
  }
}

TEST(Encoder, LoudFrameHoldsTheStepsOfTheFollowingSilenceUp) {
  const auto loud = test::Noise(4096, 4, 20000);
  // The first frame takes 4096 samples, but later ones take 3840 because 256 are kept from before.
  const std::vector<int16_t> silence(3840, 0);
  Encoder e(TAEncOpen(44100, 2));
  const Head loud_head = ReadHead(EncodeOne(e.get(), loud, 0), 25);
  std::vector<Head> after;
  for (int i = 0; i < 40; ++i) after.push_back(ReadHead(EncodeOne(e.get(), silence, 0), 25));
  for (uint32_t j = 0; j < 25; ++j) {
    SCOPED_TRACE(j);
    // 0.8 of the loud step is 0.97 dB, 1.46 index units, below it.
    EXPECT_GE(after[0].steps[j] + 2, loud_head.steps[j]);
    EXPECT_GE(after[0].steps[j], FloorIndex(j, 0));
    // During silence a band's step may stay or fall but must not rise again, and within 40 frames
    // it must be back at its floor.
    for (size_t i = 1; i < after.size(); ++i) EXPECT_LE(after[i].steps[j], after[i - 1].steps[j]);
    EXPECT_EQ(after.back().steps[j], FloorIndex(j, 0));
  }
  // Guards the checks above: if the loud frame had left the steps at their floors, they would pass
  // without showing that anything was carried over.
  EXPECT_GT(after[0].steps[20], FloorIndex(20, 0) + 10);
}

TEST(Encoder, HigherLevelsMakeSmallerFrames) {
  const auto music = test::Sine(44100, 2, 44100, 440, 9000);
  // The largest size_t lets the first level pass; after that each size must be strictly below the
  // one before.
  size_t previous = SIZE_MAX;
  for (uint32_t level : {0u, 2u, 5u, 9u}) {
    const size_t size = test::EncodeStream(music, 44100, 2, level).bytes.size();
    EXPECT_LT(size, previous) << level;
    previous = size;
  }
}

TEST(Encoder, OversizedAndOddByteCountsAreKeptWithinTheBuffer) {
  Encoder e(TAEncOpen(8000, 1));
  uint32_t length = 0, represented = 0;
  // The huge count must be cut to the 1024 bytes the buffer holds. No samples are written, since
  // only the counts matter here.
  TAEncFrame(e.get(), 0, 1u << 31, &length, &represented);
  EXPECT_EQ(represented, 960u);  // 512 samples in, N - L out
  TAEncFrame(e.get(), 0, 7, &length, &represented);
  EXPECT_EQ(represented, 64u + 6u);  // the kept 64 bytes and 3 whole samples
  Encoder empty(TAEncOpen(8000, 1));
  // With no input at all the encoder still returns a frame, and that frame represents 0 bytes.
  const void *frame = TAEncFrame(empty.get(), 0, 0, &length, &represented);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(represented, 0u);
  EXPECT_EQ(TAEncOpen(8000, 0), nullptr);
  TAEncClose(nullptr);
  TAEncGetInput(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace taudio

#include <random>

#include "audio/encoder_state.h"
#include "audio/noise_terms.h"

namespace taudio {
namespace {

TEST(Encoder, PortableAndSimdStepSearchesGiveIdenticalFrames) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> u(-3.0e6f, 3.0e6f);
  // 1003 is not a multiple of 4, so the four-wide version is left with a tail of 3 values.
  std::vector<float> a(1003);
  for (auto &v : a) v = u(rng);
  a[0] = 2.5f * 3.0f;  // exact ties at t = 3
  a[1] = -1.5f * 3.0f;
  a[2] = 1e30f;        // beyond 2^23 after scaling
  a[3] = -0.0f;
  // The small step 1e-3 also pushes many ordinary values beyond 2^23, where a float has no
  // fraction bits left to round.
  for (float t : {3.0f, 0.7f, 1000.5f, 1e-3f}) {
    std::vector<float> x(a.size()), y(a.size());
    NoiseTermsPortable(a.data(), static_cast<uint32_t>(a.size()), t, 1.0f / t, x.data());
    NoiseTermsSse2(a.data(), static_cast<uint32_t>(a.size()), t, 1.0f / t, y.data());
    ASSERT_EQ(x, y) << t;
  }
  // The fast path decides most trials from a double-precision sum; every frame must
  // still be the one the serial single-precision sums give.
  const std::vector<std::vector<int16_t>> signals = {test::Noise(30000, 12, 15000), test::Noise(30000, 13, 40),
                                                     test::Sine(15000, 2, 44100, 330, 20000)};
  // Level modulo 3 picks the signal, so each one is tried at two levels, three apart.
  for (uint32_t level = 0; level < 6; ++level) {
    const auto &music = signals[level % signals.size()];
    // Both encoders live through the whole signal, so a difference in the floors they carry can
    // surface in a later frame.
    Encoder portable(TAEncOpen(44100, 2)), fast(TAEncOpen(44100, 2));
    UsePortableEncoder(*portable, true);
    for (size_t at = 0; at + 4096 <= music.size(); at += 3840) {
      const std::vector<int16_t> chunk(music.begin() + static_cast<std::ptrdiff_t>(at),
                                       music.begin() + static_cast<std::ptrdiff_t>(at + 4096));
      ASSERT_EQ(EncodeOne(portable.get(), chunk, level).bytes, EncodeOne(fast.get(), chunk, level).bytes);
    }
  }
}

}  // namespace
}  // namespace taudio
