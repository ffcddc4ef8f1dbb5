// Sound input and the compressed sound writer per movie second: ten seconds of
// 44.1 kHz 16-bit stereo read through SFile into another format and back, and coded
// into palette-video chunks by CSFile at each scheme. "movie_s_per_s" is seconds of
// sound handled per second of CPU.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil.h"

namespace {

constexpr uint32_t kSeconds = 10;

// Appends the low n bytes of x, lowest first, as RIFF fields need: Put(w, 16, 4) adds 16, 0, 0, 0.
void Put(std::vector<uint8_t> &v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::string MakeWave(uint32_t rate, uint32_t channels, uint32_t bits) {
  std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
  // Bytes of sound after the header: 44100 Hz, 2 channels, 16 bits give 176400 a second, so
  // 1764000 for ten seconds.
  const uint32_t data = rate * channels * bits / 8 * kSeconds;
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
  Put(w, 36 + data, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(w, 16, 4), Put(w, 1, 2), Put(w, channels, 2), Put(w, rate, 4);
  Put(w, rate * channels * bits / 8, 4), Put(w, channels * bits / 8, 2), Put(w, bits, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put(w, data, 4);
  for (uint32_t i = 0; i < rate * kSeconds; ++i) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      // The two sines sum to at most 0.7 in size, so samples stay within 22400 of zero at 16 bits
      // and 84 of 128 at 8 bits, and nothing clips. The second channel gets another pitch, so the
      // channels differ.
      const double v = 0.5 * std::sin(i * (0.05 + 0.03 * ch)) + 0.2 * std::sin(i * 0.31);
      if (bits == 16) {
        Put(w, static_cast<uint16_t>(static_cast<int16_t>(v * 32000)), 2);
      } else {
        // 8-bit WAVE samples are unsigned with silence at 128, unlike the signed 16-bit ones.
        w.push_back(static_cast<uint8_t>(128 + v * 120));
      }
    }
  }
  const std::string path = "/tmp/orv-bench-" + std::to_string(getpid()) + "-" + std::to_string(rate) + "-" +
                           std::to_string(channels) + "-" + std::to_string(bits) + ".wav";
  // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
  // closed before its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(w.data()), w.size());
  return path;
}

void BM_Convert(benchmark::State &state, uint32_t from_rate, uint32_t from_channels, uint32_t from_bits,
                uint32_t rate, uint32_t channels, uint32_t bits) {
  const std::string path = MakeWave(from_rate, from_channels, from_bits);
  std::vector<uint8_t> out(1 << 16);
  for (auto _ : state) {
    // SFileOpen takes bits before channels, the reverse of this function's own parameter order.
    // Opening and closing lie inside the timed loop, so their cost counts too.
    SFile *f = SFileOpen(path.c_str(), rate, bits, channels, 0, 0, 0, 0, 0, nullptr);
    while (SFileGet(f, out.data(), static_cast<uint32_t>(out.size()))) {
    }
    SFileClose(f);
  }
  // kIsRate divides the total by the elapsed time: 5 iterations in 0.1 s give 50 / 0.1 = 500.
  state.counters["movie_s_per_s"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}

void BM_Compress(benchmark::State &state, uint32_t level, uint32_t bits) {
  const std::string path = MakeWave(22050, 1, bits);
  const std::string out_path = path + ".chunks";
  // 2940 bytes at 16 bits and 1470 at 8 bits, both exact, so ten seconds make 150 chunks.
  const uint32_t per_frame = 22050 * bits / 8 / 15;  // one chunk per frame at 15 frames a second
  for (auto _ : state) {
    CSFile *cs = CSFileOpen(path.c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ORVFile *out = ORVFileCreate(65536, out_path.c_str());
    CSFileSetOutput(cs, out);
    // Stops when the input is used up or when CSFilePut returns zero, so a refused chunk cannot
    // loop forever.
    while (cs->length_left > 0 && CSFilePut(cs, per_frame)) {
    }
    ORVFileClose(out);
    CSFileClose(cs);
  }
  state.counters["movie_s_per_s"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
  std::remove(path.c_str());
  std::remove(out_path.c_str());
}

BENCHMARK_CAPTURE(BM_Convert, stereo44k16_to_mono22k8, 44100, 2, 16, 22050, 1, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, mono22k8_to_stereo44k16, 22050, 1, 8, 44100, 2, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, stereo44k16_same, 44100, 2, 16, 0, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, dpcm_level0_16bit, 0, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, dpcm_level45_8bit, 45, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, transform_level104, 104, 16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
