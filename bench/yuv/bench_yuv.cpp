// YUV to 32-bit conversion of whole frames: source megapixels per second for each
// row converter, plain and with pixel and line doubling.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zelm/decoder/yuv_blit.h"
#include "zelm/decoder/yuv_rows.h"

namespace {

using zelm::yuv::RowPath;

// A synthetic 4:2:0 picture. The chroma planes hold a quarter of the luma samples, which presumes
// even dimensions, as in both sizes used here.
struct Frame {
  uint32_t width, height;
  std::vector<uint8_t> y, cr, cb;
  Frame(uint32_t w, uint32_t h) : width(w), height(h), y(w * h), cr(w * h / 4), cb(w * h / 4) {
    // The fixed seed gives every converter the same input. Luma peaks at 16 + 199 + 15 = 230, so
    // the cast to a byte never wraps.
    std::mt19937 rng(1);
    // Smooth content with some noise, like decoded video.
    for (uint32_t r = 0; r < h; ++r)
      for (uint32_t c = 0; c < w; ++c) y[r * w + c] = static_cast<uint8_t>(16 + (r + c) % 200 + rng() % 16);
    // Chroma stays within 96 to 159, around the neutral 128.
    for (auto &s : cr) s = static_cast<uint8_t>(96 + rng() % 64);
    for (auto &s : cb) s = static_cast<uint8_t>(96 + rng() % 64);
  }
};

void Convert(benchmark::State &state, RowPath path, uint32_t mode) {
  const auto w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  // Asked before anything is allocated or limited, so a skipped run leaves the row path setting
  // untouched.
  if (!zelm::yuv::RowConverterFor(path)) {
    state.SkipWithError("not available on this processor");
    return;
  }
  // Blit takes no path argument; the choice is made through this setting, which outlasts the call
  // and is therefore put back at the end.
  zelm::yuv::LimitRowPath(path);
  const Frame frame(w, h);
  const zelm::yuv::ModeGeometry g = zelm::yuv::GeometryOf(mode);
  // Bytes per output line: with a width scale of 2, 640 pixels need 640 * 2 * 4 = 5120. The line
  // count grows by row_step in the same way.
  const size_t pitch = static_cast<size_t>(w) * g.width_scale * 4;
  std::vector<uint8_t> out(pitch * h * g.row_step);
  zelm::yuv::Planes planes;
  planes.y = frame.y.data();
  planes.cr = frame.cr.data();
  planes.cb = frame.cb.data();
  planes.y_pitch = w;
  planes.c_pitch = w / 2;
  for (auto _ : state) {
    zelm::yuv::Blit(planes, {0, 0, w, h}, out.data(), static_cast<ptrdiff_t>(pitch),
                    mode << zelm::yuv::kScaleModeShift);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts source pixels, not written ones, so plain and doubled runs are measured against the
  // same amount of input.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  // Lifts the limit again, or later benchmarks in this process would inherit it.
  zelm::yuv::LimitRowPath(RowPath::kAvx2);
}

void Sizes(benchmark::internal::Benchmark *b) { b->Args({640, 480})->Args({1280, 720}); }

}  // namespace

BENCHMARK_CAPTURE(Convert, portable, RowPath::kPortable, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(Convert, sse2, RowPath::kSse2, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(Convert, avx2, RowPath::kAvx2, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(Convert, portable_doubled, RowPath::kPortable, 4)->Apply(Sizes);
BENCHMARK_CAPTURE(Convert, sse2_doubled, RowPath::kSse2, 4)->Apply(Sizes);
BENCHMARK_CAPTURE(Convert, avx2_doubled, RowPath::kAvx2, 4)->Apply(Sizes);
BENCHMARK_MAIN();
