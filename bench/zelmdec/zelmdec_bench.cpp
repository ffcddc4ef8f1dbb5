// Reading a 640x480 compressed-video movie of mixed block types (skip, motion, run,
// residue, intra, fill, inter, pattern, raw and scaled blocks under random maps):
// CVDecodeFrame alone and with CVCopyToBuffer into a 32-bit picture, in Mpixel/s, with
// the SIMD transform and with the portable one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "sample_movies.h"
#include "zelm/decoder/plane_decoder.h"
#include "zelmdec.h"

namespace {

using namespace zelm;
using namespace zelm::testing;

constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 8;

const std::string &MoviePath() {
  static const std::string path = [] {
    MovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    const std::string p =
        (std::filesystem::temp_directory_path() / ("zelmdec_bench_" + std::to_string(getpid()) + ".zlm")).string();
    WriteFile(p, MixedMovie(2024, spec, kFrames, false));
    return p;
  }();
  return path;
}

void Read(benchmark::State &state, bool copy, bool simd) {
  zelm::decoder::UseSimd(simd);
  CVReader *r = CVOpen(MoviePath().c_str(), CV_OPEN_FOREGROUND);
  if (!r) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint32_t> picture(kWidth * kHeight);
  for (auto _ : state) {
    CVDecodeFrame(r);
    if (copy) CVCopyToBuffer(r, picture.data(), kWidth * 4, kHeight, 0, 0, 3);
    CVNextFrame(r);
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
  CVClose(r);
}

void BM_DecodeFrame(benchmark::State &state) { Read(state, false, true); }
void BM_DecodeFramePortable(benchmark::State &state) { Read(state, false, false); }
void BM_DecodeAndCopy(benchmark::State &state) { Read(state, true, true); }
void BM_DecodeAndCopyPortable(benchmark::State &state) { Read(state, true, false); }
BENCHMARK(BM_DecodeFrame);
BENCHMARK(BM_DecodeFramePortable);
BENCHMARK(BM_DecodeAndCopy);
BENCHMARK(BM_DecodeAndCopyPortable);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(MoviePath().c_str());
  return 0;
}
