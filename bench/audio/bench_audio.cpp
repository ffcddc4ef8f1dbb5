// Transform-audio decoding and encoding speed, as times real time on one core (the
// "x_realtime" counter), for 44.1 kHz stereo and 22.05 kHz mono; and the transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "audio/decoder_state.h"
#include "taudio.h"

namespace {

// Five seconds of something music-like: a few partials with vibrato, and some noise.
std::vector<int16_t> Music(uint32_t rate, uint32_t channels) {
  const uint32_t frames = rate * 5;
  std::vector<int16_t> out(frames * channels);
  // The fixed seed gives the same samples on each run, so timings stay comparable.
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0, 300);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (uint32_t c = 0; c < channels; ++c) {
      double v = 0;
      for (int h = 1; h <= 6; ++h)
        v += 3000.0 / h * std::sin(2 * std::numbers::pi * (220.0 + 30 * c) * h * t + 2 * std::sin(5 * t));
      // The partials add up to at most 3000 * (1 + 1/2 + ... + 1/6) = 7350, which leaves ample
      // room for the noise within 16 bits.
      out[i * channels + c] = static_cast<int16_t>(std::lrint(v + noise(rng)));
    }
  }
  return out;
}

// Coded frames back to back; offsets[f] is where frame f starts in bytes.
struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsets;
};

// Fills the encoder's own input buffer and codes it at level 0 until the samples run out. Sizes
// and given count bytes, hence the factor 2; the last frame may be short.
Stream Encode(const std::vector<int16_t> &samples, uint32_t rate, uint32_t channels) {
  Stream s;
  TAEncoder *e = TAEncOpen(rate, channels);
  size_t given = 0;
  while (given < samples.size() * 2) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    const auto take = static_cast<uint32_t>(std::min<size_t>(capacity, samples.size() * 2 - given));
    std::memcpy(where, reinterpret_cast<const uint8_t *>(samples.data()) + given, take);
    given += take;
    uint32_t length = 0;
    const auto *frame = static_cast<const uint8_t *>(TAEncFrame(e, 0, take, &length, nullptr));
    s.offsets.push_back(static_cast<uint32_t>(s.bytes.size()));
    s.bytes.insert(s.bytes.end(), frame, frame + length);
  }
  TAEncClose(e);
  return s;
}

// Consecutive frames share a sixteenth of their samples, so a frame advances the sound by n -
// n/16. At 44.1 kHz stereo that is 3840 of 4096 samples, or 1920 per channel, about 43.5 ms. The
// frame sizes repeat those of FrameSamplesPerChannel and must change with them.
double SecondsPerFrame(uint32_t rate, uint32_t channels) {
  const uint32_t n = (rate >= 44100 ? 2048 : rate >= 22050 ? 1024 : 512) * channels;
  return static_cast<double>(n - n / 16) / channels / rate;
}

// Making and encoding the music happens before the timed loop, so only decoding is measured.
void BM_Decode(benchmark::State &state, uint32_t rate, uint32_t channels, bool portable) {
  const Stream s = Encode(Music(rate, channels), rate, channels);
  TADecoder *d = TADecOpen(rate, channels);
  taudio::UsePortableDecoder(*d, portable);
  size_t f = 0;
  for (auto _ : state) {
    const uint32_t offset = s.offsets[f];
    // The bound is all that remains of the stream, not the length of this one frame.
    const auto available = static_cast<uint32_t>(s.bytes.size() - offset);
    benchmark::DoNotOptimize(TADecFrameBounded(d, s.bytes.data() + offset, available, nullptr, nullptr, nullptr));
    f = (f + 1) % s.offsets.size();
  }
  // The library multiplies this value by the iteration count and divides by the elapsed time,
  // giving seconds of sound per second.
  state.counters["x_realtime"] =
      benchmark::Counter(SecondsPerFrame(rate, channels), benchmark::Counter::kIsIterationInvariantRate);
  TADecClose(d);
}

void BM_Encode(benchmark::State &state, uint32_t rate, uint32_t channels, uint32_t level) {
  const std::vector<int16_t> music = Music(rate, channels);
  TAEncoder *e = TAEncOpen(rate, channels);
  size_t position = 0;
  for (auto _ : state) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    // Capacity is in bytes and position in samples. Starting over when a whole buffer no longer
    // fits keeps each timed frame full.
    if ((position + capacity / 2) > music.size()) position = 0;
    std::memcpy(where, music.data() + position, capacity);
    position += capacity / 2;
    benchmark::DoNotOptimize(TAEncFrame(e, level, capacity, nullptr, nullptr));
  }
  state.counters["x_realtime"] =
      benchmark::Counter(SecondsPerFrame(rate, channels), benchmark::Counter::kIsIterationInvariantRate);
  TAEncClose(e);
}

void BM_RealFFT(benchmark::State &state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  RealFFTTables tables;
  // A zero count makes PrepareTables build both tables on the first call; later iterations reuse
  // them, so their cost is spread over the run. The second count is reset there and needs no value
  // here.
  tables.counts[0] = 0;
  std::vector<float> data(n);
  std::mt19937 rng(2);
  for (auto &v : data) v = static_cast<float>(rng() % 1000);
  for (auto _ : state) {
    RealFFT(n, 1, data.data(), &tables);
    RealFFT(n, -1, data.data(), &tables);
    // A forward and inverse pair multiplies the data by n/2. Without this scaling, 512 points
    // would grow 256-fold per iteration and soon overflow to infinity.
    for (auto &v : data) v *= 2.0f / static_cast<float>(n);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_Decode, stereo_44k, 44100, 2, false);
BENCHMARK_CAPTURE(BM_Decode, mono_22k, 22050, 1, false);
BENCHMARK_CAPTURE(BM_Decode, stereo_44k_portable, 44100, 2, true);
BENCHMARK_CAPTURE(BM_Encode, stereo_44k_level0, 44100, 2, 0);
BENCHMARK_CAPTURE(BM_Encode, mono_22k_level0, 22050, 1, 0);
BENCHMARK_CAPTURE(BM_Encode, stereo_44k_level4, 44100, 2, 4);
BENCHMARK(BM_RealFFT)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
