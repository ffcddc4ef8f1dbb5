// The player's blitters on a 640x480 frame: source megapixels per second, SIMD and
// portable, with a plain copy of the frame for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "player/blit/blitter.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Random palette indices and a random palette of 256 three-byte colours. The fixed seed gives the
// same picture on each run, and noise leaves no runs of equal pixels to favour a blitter.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight);
  uint8_t rgb[768];
  Frame() {
    std::mt19937 rng(1);
    for (auto &p : pixels) p = static_cast<uint8_t>(rng());
    for (auto &c : rgb) c = static_cast<uint8_t>(rng());
  }
};

void Blit(benchmark::State &state, orv::blit::SurfaceFormat format, orv::blit::Mode mode, bool simd) {
  // Static, so the frame is filled once and shared by all the Blit benchmarks.
  static Frame frame;
  orv::blit::Blitter blitter(format, mode);
  // Only a request: the label set at the end shows the blitter's own description, to tell the
  // variants apart in the results.
  blitter.UseSimd(simd);
  blitter.SetPalette(frame.rgb);
  // Each mode except k1x is given a surface doubled in both directions, the interlaced and
  // smoothing ones included.
  int scale = mode == orv::blit::Mode::k1x ? 1 : 2;
  int pitch = kWidth * scale * orv::blit::BytesPerPixel(format);
  // At 2x in 32 bits the pitch is 640 * 2 * 4 = 5120 bytes, and 960 rows of it take 4915200 bytes.
  std::vector<uint8_t> surface(static_cast<size_t>(pitch) * kHeight * scale);
  orv::blit::Source source{frame.pixels.data(), kWidth, kWidth, kHeight};
  orv::blit::Destination destination{surface.data(), pitch};
  for (auto _ : state) {
    blitter.Blit(source, {0, 0, kWidth, kHeight}, destination);
    benchmark::DoNotOptimize(surface.data());
  }
  // Counts source pixels, 0.3072 million per blit, so 1x and 2x figures compare by frames drawn,
  // not by bytes written.
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
  state.SetLabel(blitter.Description());
}

// Copies the 307200 bytes of 8-bit pixels with no palette or scaling. It sets no counter, so
// compare it with the blits by time per iteration.
void FrameCopy(benchmark::State &state) {
  static Frame frame;
  std::vector<uint8_t> out(frame.pixels.size());
  for (auto _ : state) {
    std::memcpy(out.data(), frame.pixels.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}

using orv::blit::Mode;
using orv::blit::SurfaceFormat;

}  // namespace

BENCHMARK(FrameCopy);
BENCHMARK_CAPTURE(Blit, x1_8bit, SurfaceFormat::kIndexed8, Mode::k1x, true);
BENCHMARK_CAPTURE(Blit, x1_32bit, SurfaceFormat::kXrgb8888, Mode::k1x, true);
BENCHMARK_CAPTURE(Blit, x2_8bit_simd, SurfaceFormat::kIndexed8, Mode::k2x, true);
BENCHMARK_CAPTURE(Blit, x2_8bit_portable, SurfaceFormat::kIndexed8, Mode::k2x, false);
BENCHMARK_CAPTURE(Blit, x2_16bit_simd, SurfaceFormat::kRgb565, Mode::k2x, true);
BENCHMARK_CAPTURE(Blit, x2_16bit_portable, SurfaceFormat::kRgb565, Mode::k2x, false);
BENCHMARK_CAPTURE(Blit, x2_32bit_simd, SurfaceFormat::kXrgb8888, Mode::k2x, true);
BENCHMARK_CAPTURE(Blit, x2_32bit_portable, SurfaceFormat::kXrgb8888, Mode::k2x, false);
BENCHMARK_CAPTURE(Blit, x2_interlaced_8bit_simd, SurfaceFormat::kIndexed8, Mode::k2xInterlaced, true);
// The smoothing modes are run only with SIMD switched off, so they have no pair to compare.
BENCHMARK_CAPTURE(Blit, x2_smoothing_8bit, SurfaceFormat::kIndexed8, Mode::k2xSmoothing, false);
BENCHMARK_CAPTURE(Blit, x2_smoothing_16bit, SurfaceFormat::kRgb565, Mode::k2xSmoothing, false);
BENCHMARK_CAPTURE(Blit, x2_smoothing_32bit, SurfaceFormat::kXrgb8888, Mode::k2xSmoothing, false);

BENCHMARK_MAIN();
