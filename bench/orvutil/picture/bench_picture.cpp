// The picture pipeline and palette building on a 2560x1600 photograph: cubic resizing
// to 640x400 and 1920x1200 (vector and portable paths), the point filters, the
// true-colour output and GFileBestPalette's work to 256 colours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/orvutil/picture/photo.h"
#include "orvutil/palette/best_palette.h"
#include "orvutil/picture/point_filters.h"
#include "orvutil/picture/resampler.h"
#include "orvutil/picture/row_expand.h"

namespace {

using namespace orv;

// Loaded on first use and kept for the process. Each benchmark asks for it before its timed loop,
// so JPEG decoding stays out of the figures. With the fallback picture the figures describe that
// pattern, not a photograph.
const bench::Photo &ThePhoto() {
  static const bench::Photo photo = [] {
    bench::Photo p = bench::LoadBackground("LadyBird.jpg");
    if (p.pixels.empty()) {
      std::fprintf(stderr, "mate-backgrounds is not in the media cache (scripts/fetch-media): using a made-up picture\n");
      p.width = 2560;
      p.height = 1600;
      p.pixels.resize(size_t{p.width} * p.height);
      for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
          // Red rises from 0 to 254 across and green does the same downwards (x = 1280 gives 127),
          // while blue changes from pixel to pixel, so the picture has both smooth ramps and fine
          // detail.
          p.pixels[size_t{y} * p.width + x] = picture::Pack(x * 255 / p.width, y * 255 / p.height, (x ^ y) & 255);
        }
      }
    }
    return p;
  }();
  return photo;
}

void Resize(benchmark::State &state, uint32_t width, uint32_t height, bool portable) {
  const bench::Photo &photo = ThePhoto();
  // Built outside the loop, so only Run is timed here; WeightsSetup times the construction by
  // itself.
  picture::Resampler resampler(photo.width, photo.height, width, height, picture::Kernel::kCubic);
  std::vector<uint32_t> out(size_t{width} * height);
  // kNone forces the portable path, so a pair of registrations with the same size compares it with
  // the best path this processor offers.
  picture::SimdLevel simd = portable ? picture::SimdLevel::kNone : picture::DetectedSimd();
  for (auto _ : state) {
    resampler.Run(photo.View(), reinterpret_cast<uint8_t *>(out.data()), width * 4, simd);
    // Keeps the compiler from dropping work whose result is otherwise unread.
    benchmark::DoNotOptimize(out.data());
  }
  // Counts source pixels, not output pixels, so both target sizes share one scale: a 2560x1600
  // input is 4.096 Mpixel, and 10 ms per run gives 409.6. The conversion to double comes first, so
  // the product cannot wrap.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(photo.width) * photo.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Resize, to_640x400, 640, 400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, to_640x400_portable, 640, 400, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, to_1920x1200, 1920, 1200, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, to_1920x1200_portable, 1920, 1200, true)->Unit(benchmark::kMillisecond);

// Needs no picture, as the sizes are fixed. Each iteration times the destructor along with the
// constructor.
void WeightsSetup(benchmark::State &state) {
  for (auto _ : state) {
    picture::Resampler resampler(2560, 1600, 1920, 1200, picture::Kernel::kCubic);
    benchmark::DoNotOptimize(&resampler);
  }
}
BENCHMARK(WeightsSetup)->Unit(benchmark::kMillisecond);

void Filters(benchmark::State &state, picture::PictureSettings settings, bool portable) {
  const bench::Photo &photo = ThePhoto();
  picture::PointFilters filters(settings);
  // A separate output leaves the photo unchanged, so every iteration filters the same input and
  // not its own earlier result. Later benchmarks share that photo too.
  std::vector<uint32_t> out(photo.pixels.size());
  picture::SimdLevel simd = portable ? picture::SimdLevel::kNone : picture::DetectedSimd();
  for (auto _ : state) {
    filters.Run(reinterpret_cast<const uint8_t *>(photo.pixels.data()), photo.width * 4,
                reinterpret_cast<uint8_t *>(out.data()), photo.width * 4, photo.width, photo.height, simd);
    benchmark::DoNotOptimize(out.data());
  }
}
picture::PictureSettings AllFilters() { return {0, 16, 120, 0.8f, 12}; }
picture::PictureSettings ThresholdOnly() { return {0, 0, 100, 1.0f, 12}; }
// Differs from AllFilters only in the last value, 0 in place of 12.
picture::PictureSettings NoThreshold() { return {0, 16, 120, 0.8f, 0}; }
BENCHMARK_CAPTURE(Filters, all_four, AllFilters(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filters, gamma_levels_brightness, NoThreshold(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filters, threshold, ThresholdOnly(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filters, threshold_portable, ThresholdOnly(), true)->Unit(benchmark::kMillisecond);

void TrueColourOutput(benchmark::State &state, bool portable) {
  const bench::Photo &photo = ThePhoto();
  // A 24-bit copy of the photo, the usual still-image frame.
  std::vector<uint8_t> rgb(photo.pixels.size() * 3);
  // Copies the low three bytes of each pixel and drops the zero fourth; on a little-endian machine
  // 0x00112233 becomes 33 22 11, blue first.
  for (size_t i = 0; i < photo.pixels.size(); ++i) std::memcpy(&rgb[3 * i], &photo.pixels[i], 3);
  // Rows are packed with no padding, so the pitch is exactly three bytes per pixel, 7680 for a
  // width of 2560.
  picture::FrameView frame{rgb.data(), ptrdiff_t(photo.width) * 3, photo.width, photo.height, 24, nullptr};
  std::vector<uint32_t> out(photo.pixels.size());
  picture::SimdLevel simd = portable ? picture::SimdLevel::kNone : picture::DetectedSimd();
  for (auto _ : state) {
    // The rectangle spans the whole picture, so every pixel is converted.
    picture::WriteTrueColour(frame, {0, 0, photo.width, photo.height}, reinterpret_cast<uint8_t *>(out.data()),
                             photo.width * 4, false, simd);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(TrueColourOutput, from_24_bits, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TrueColourOutput, from_24_bits_portable, true)->Unit(benchmark::kMillisecond);

void BestPalette256(benchmark::State &state) {
  const bench::Photo &photo = ThePhoto();
  // One source serves all iterations: PhotoSource keeps no state that a run could change, so each
  // call sees the same single frame again.
  bench::PhotoSource source(photo);
  // 256 entries of three bytes each, overwritten by every iteration.
  std::vector<uint8_t> palette(768);
  for (auto _ : state) {
    palette::BestPalette(source, palette.data(), {}, {});
    benchmark::DoNotOptimize(palette.data());
  }
}
BENCHMARK(BestPalette256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
