// Palette-video encoding of a natural clip (a photograph panned and zoomed, 640x480,
// 100 frames, 256 colours): frames per second on one core and bytes per frame, at
// quality 0 (lossless) and at a lossy setting; and, on the same frames, the bytes per
// frame of an animated GIF and of one PNG per frame at the highest compression.
// Rates are per second of this process's processor time (one core), so that other
// work on the machine does not count.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "clip.h"
#include "reference_sizes.h"
#include "vex/encoder/encoder.h"

namespace vexenc::bench {
namespace {

constexpr int kLossyDefault = 8;

std::string OutputPath() {
  return (std::filesystem::temp_directory_path() / ("bench_vexenc_" + std::to_string(getpid()) + ".vxr")).string();
}

void Encode(benchmark::State &state) {
  const Clip &clip = NaturalClip();
  if (clip.frames.empty()) {
    state.SkipWithError(clip.source.c_str());
    return;
  }
  Options o;
  o.quality = static_cast<int>(state.range(0));
  o.format = state.range(1) ? Format::kVxr4 : Format::kVxr2;
  const std::string path = OutputPath();
  uint64_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    auto enc = Encoder::Create(o, kClipWidth, kClipHeight, error);
    for (const auto &f : clip.frames) enc->AddFrame(f, clip.palette);
    if (!enc->Write(path)) state.SkipWithError(enc->error().c_str());
    bytes = enc->bytes_written();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * clip.frames.size()));
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(clip.frames.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(clip.frames.size());
}
BENCHMARK(Encode)->ArgsProduct({{0, kLossyDefault}, {1, 0}})->ArgNames({"quality", "vxr4"})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);

void ReferenceSizes(benchmark::State &state) {
  const Clip &clip = NaturalClip();
  if (clip.frames.empty()) {
    state.SkipWithError(clip.source.c_str());
    return;
  }
  uint64_t gif = 0, png = 0;
  for (auto _ : state) {
    gif = AnimatedGifBytes(clip.frames, kClipWidth, kClipHeight, clip.palette);
    png = PngBytes(clip.frames, kClipWidth, kClipHeight, clip.palette);
  }
  state.counters["gif_bytes_per_frame"] = static_cast<double>(gif) / static_cast<double>(clip.frames.size());
  state.counters["png_bytes_per_frame"] = static_cast<double>(png) / static_cast<double>(clip.frames.size());
}
BENCHMARK(ReferenceSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexenc::bench

// BENCHMARK_MAIN is in one file of the program only.
BENCHMARK_MAIN();
