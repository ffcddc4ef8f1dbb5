// Size against loss: the pan with one palette and with a palette per frame, coded at
// several qualities and decoded again; bytes per frame, PSNR (RGB, against the
// palettised source) and the size as a share of the lossless movie's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "clip.h"
#include "gif_files.h"
#include "vex/encoder/encoder.h"
#include "vexor.h"

namespace vexenc::bench {
namespace {

// Clips are encoded at a chosen quality, and the file of the last iteration is decoded again to
// measure what was lost. RateDistortion times only the encoding; DecodedPsnr then compares colours
// pixel by pixel, giving 99 for an exact match and 0 when the file does not open. The share of the
// lossless size needs the quality-0 run of the same clip to come first. ClipGif covers the GIF
// side, steered by two environment variables that name the file to write and the file to measure.
double DecodedPsnr(const std::string &path, const Clip &clip) {
  Vex *v = VexOpen(path.c_str(), VEX_OPEN_NEVER_SKIP, -1);
  if (!v) return 0;
  std::vector<uint8_t> canvas(static_cast<size_t>(kClipWidth) * kClipHeight);
  VexToBuffer(v, 0, 0, kClipWidth, kClipHeight, canvas.data(), 0);
  double sum = 0;
  for (size_t f = 0; f < clip.frames.size(); ++f) {
    VexDecodeFrame(v);
    // The reference is the source palette as ShownPalette returns it, whereas GifPsnr compares
    // with the palette unchanged.
    const Palette want = ShownPalette(PaletteOf(clip, f));
    for (size_t i = 0; i < canvas.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        // Colours are compared, not indices, so a different index with the same colour costs
        // nothing. The movie's palette must be read after this frame's decode and before the
        // advance.
        const double e = static_cast<double>(v->Palette[3 * canvas[i] + k]) - want[3 * clip.frames[f][i] + k];
        sum += e * e;
      }
    }
    VexAdvance(v);
  }
  VexClose(v);
  const double n = 3.0 * static_cast<double>(canvas.size()) * static_cast<double>(clip.frames.size());
  // A sum of zero would divide by zero, so 99 stands for no loss. An error of 1 in every channel
  // makes sum equal n and gives about 48.1 dB.
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

void RateDistortion(benchmark::State &state) {
  const Clip &clip = state.range(0) ? ChangingPaletteClip() : NaturalClip();
  if (clip.frames.empty()) {
    state.SkipWithError(clip.source.c_str());
    return;
  }
  Options o;
  o.quality = static_cast<int>(state.range(1));
  // The process number in the name keeps two runs at the same time from writing the same file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench_rd_" + std::to_string(getpid()) + ".vxr")).string();
  uint64_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    // Each iteration starts a new encoder: all frames go in, then Write makes the file, and the
    // byte count is read after that.
    auto enc = Encoder::Create(o, kClipWidth, kClipHeight, error);
    for (size_t f = 0; f < clip.frames.size(); ++f) enc->AddFrame(clip.frames[f], PaletteOf(clip, f));
    if (!enc->Write(path)) state.SkipWithError(enc->error().c_str());
    bytes = enc->bytes_written();
  }
  // Static, so that the size outlives this call and serves the later qualities. If a filter leaves
  // out quality 0, the share is not reported.
  static std::map<int64_t, uint64_t> lossless;  // per clip, from the quality-0 run
  if (o.quality == 0) lossless[state.range(0)] = bytes;
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(clip.frames.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(clip.frames.size());
  state.counters["psnr_db"] = DecodedPsnr(path, clip);
  if (lossless.count(state.range(0)))
    state.counters["share_of_lossless"] = static_cast<double>(bytes) / static_cast<double>(lossless[state.range(0)]);
  // The file goes only now, since DecodedPsnr above reads it.
  std::filesystem::remove(path);
}
// Twelve runs, two clips by six qualities. Quality 0 must stay first in its list, as the later
// runs divide by its size.
BENCHMARK(RateDistortion)->ArgsProduct({{0, 1}, {0, 4, 8, 12, 16, 24}})->ArgNames({"palette_per_frame", "quality"})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// For bench/compare/vexenc-rd: with VEXENC_BENCH_GIF_OUT, writes the clip as an
// animated GIF; with VEXENC_BENCH_GIF_IN, measures a GIF made from it.
void ClipGif(benchmark::State &state) {
  const Clip &clip = state.range(0) ? ChangingPaletteClip() : NaturalClip();
  const char *out = std::getenv("VEXENC_BENCH_GIF_OUT");
  const char *in = std::getenv("VEXENC_BENCH_GIF_IN");
  if (clip.frames.empty() || (!out && !in)) {
    state.SkipWithError(clip.frames.empty() ? clip.source.c_str() : "set VEXENC_BENCH_GIF_OUT or _IN");
    return;
  }
  for (auto _ : state) {
    if (out && !WriteClipGif(out, clip)) state.SkipWithError("cannot write the GIF");
  }
  // Measured after the loop, so with both variables set the GIF is written before this one is
  // read. With only the input set, the loop does nothing.
  if (in) {
    state.counters["bytes_per_frame"] =
        static_cast<double>(std::filesystem::file_size(in)) / static_cast<double>(clip.frames.size());
    state.counters["psnr_db"] = GifPsnr(in, clip);
  }
}
BENCHMARK(ClipGif)->Arg(0)->Arg(1)->ArgName("palette_per_frame")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexenc::bench
