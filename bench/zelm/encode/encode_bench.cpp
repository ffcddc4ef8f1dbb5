// Encoding 640x480 frames with every block coded raw (the lossless end of the coder),
// in frames per second, on one and two worker threads; and the plane writer and the
// colour conversion alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "zelm/encoder/colour_convert.h"
#include "zelm/encoder/plane_writer.h"
#include "zelmmake.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 16;

// Smooth gradients with a little noise: neither flat nor random.
std::vector<uint32_t> Picture(uint32_t seed) {
  // A given seed yields the same picture on each run, so timings compare like with like.
  std::mt19937 rng(seed);
  std::vector<uint32_t> p(size_t{kWidth} * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t n = rng() % 8;
      // The seed shifts the red ramp and changes the noise, so pictures differ from one another.
      // The masks make ramps wrap: blue reaches (639 + 479) / 4 = 279, stored as 23.
      p[y * kWidth + x] = ((x + seed + n) & 0xFF) << 16 | ((y + n) & 0xFF) << 8 | ((x + y) / 4 & 0xFF);
    }
  return p;
}

void Encode(benchmark::State &state) {
  // The call returns the previous limit. The setting outlives this function, so it is put back
  // after the loop.
  const uint32_t before = ZelmMakeSetMaxCPUs(static_cast<uint32_t>(state.range(0)));
  std::vector<std::vector<uint32_t>> frames;
  // Made before timing starts. The loop cycles through these four, so each is encoded four times
  // in a 16-frame movie.
  for (uint32_t k = 0; k < 4; ++k) frames.push_back(Picture(k));
  // The process id keeps simultaneous runs from writing to the same file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zelm_encode_bench_" + std::to_string(getpid()) + ".zlm")).string();
  for (auto _ : state) {
    // Opening and closing the movie are both inside the timed loop, so the rate covers the whole
    // job and not just the frames. The second argument is the line pitch in bytes, 4 * 640 = 2560.
    ZelmMakeHandle *h =
        ZelmMake(path.c_str(), 4 * kWidth, kWidth, kHeight, kFrames, 0, 0, 25, 1, 0, nullptr, 2, nullptr);
    for (uint32_t k = 0; k < kFrames; ++k) ZelmMakePutVideo(h, 0, 0, 0, frames[k % frames.size()].data());
    benchmark::DoNotOptimize(ZelmMakeClose(h, 1));
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                  benchmark::Counter::kIsRate);
  ZelmMakeSetMaxCPUs(before);
  std::remove(path.c_str());
}
// Wall time is used because processor time of the calling thread alone would miss what the workers
// do.
BENCHMARK(Encode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvertColours(benchmark::State &state) {
  const auto pixels = Picture(1);
  const zelm::PlaneGeometry g = zelm::GeometryOf(kWidth, kHeight);
  // Plane sizes come from the geometry, not from kWidth and kHeight. The alpha plane is as large
  // as luma, and cr and cb share one size.
  std::vector<uint8_t> y(g.luma_width * g.luma_height), a(y.size()), cr(g.chroma_width * g.chroma_height), cb(cr.size());
  const zelm::encoder::FramePlanes out{y.data(), cr.data(), cb.data(), a.data()};
  for (auto _ : state) {
    zelm::encoder::ConvertRows(reinterpret_cast<const uint8_t *>(pixels.data()), 4 * kWidth, kWidth, kHeight, g, out,
                               0, kHeight / 2);
    // Makes the compiler treat the planes as read, so it can't drop the stores as unused.
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(ConvertColours)->Unit(benchmark::kMicrosecond);

void WriteRawPlane(benchmark::State &state) {
  const auto pixels = Picture(2);
  std::vector<uint8_t> plane(size_t{kWidth} * kHeight), reconstruction(plane.size());
  // Uses the green channel, bits 8-15, as the plane: a gradient with noise, without the cost of a
  // colour conversion.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(pixels[i] >> 8);
  // One record per 8x8 block: 80 * 60 = 4800.
  std::vector<zelm::encoder::BlockRecord> blocks((kWidth / 8) * (kHeight / 8));
  // Writer and sink are created once and reused by each iteration, which keeps their construction
  // out of the timing.
  zelm::encoder::PlaneWriter writer;
  zelm::encoder::BitSink out;
  for (auto _ : state) {
    writer.Write({plane.data(), nullptr, reconstruction.data(), kWidth, kHeight}, blocks, out);
    benchmark::DoNotOptimize(out.words().data());
  }
  // Counts one plane's samples, so this rate isn't directly comparable with the one of
  // ConvertColours, where a pixel feeds several planes.
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(WriteRawPlane)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
