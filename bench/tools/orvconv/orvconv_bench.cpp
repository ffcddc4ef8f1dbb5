// Frames per second of orvconv converting 300 frames of 640x480 between FLC, AVI
// (uncompressed) and PNG stills, each way. The clip (a moving pattern of 8-bit frames
// whose palette drifts) is written once by the graphics writer; each conversion runs
// the program as a user does, so the times include reading, the picture pipeline and
// writing.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvutil.h"
#include "support/media.h"

namespace {

// Six conversions run through the shell, each timed once by the wall clock. Convert first has
// MakeClip write the source clip, outside the timed loop, then runs one command line per iteration
// and turns the elapsed time into frames per second. The clip and the converted output share one
// temporary folder, created on first use, so main may remove it only after the last benchmark has
// run.
constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 300;

const std::string &Folder() {
  static const std::string folder = orv::test::TempDir();
  return folder;
}

// The clip in all three forms: clip.flc, clip.avi, clip000.png .. clip299.png.
bool MakeClip() {
  // The static is set by the first call and keeps its result, so the clip is written once for all
  // six benchmarks. A failure is kept as well: later benchmarks skip without trying again.
  static const bool made = [] {
    std::vector<uint8_t> frame(kWidth * kHeight);
    std::array<uint8_t, 768> palette{};
    for (const char *name : {"clip.flc", "clip.avi", "clip.png"}) {
      OGFile *out = OGFileCreate(nullptr, (Folder() + "/" + name).c_str(), kFrames, 25, 1, kWidth, kHeight, kWidth,
                                 nullptr, OGFILE_OVERWRITE, 1);
      if (!out) return false;
      for (uint32_t f = 0; f < kFrames; ++f) {
        for (uint32_t y = 0; y < kHeight; ++y) {
          for (uint32_t x = 0; x < kWidth; ++x) {
            // The ball's centre moves two pixels right per frame along row 240. At frame 299 it is
            // at 598, so the remainder never wraps within the clip. The casts to int matter
            // because dx and dy go negative left of and above the centre.
            const int dx = static_cast<int>(x) - static_cast<int>(f * 2 % kWidth), dy = static_cast<int>(y) - 240;
            const bool ball = dx * dx + dy * dy < 60 * 60;
            frame[y * kWidth + x] = static_cast<uint8_t>(ball ? 255 : (x / 8 + y / 16) % 240);
          }
        }
        for (uint32_t i = 0; i < 256; ++i) {
          // Red shifts by one step every ten frames and wraps at 256: at frame 299 the shift is
          // 29, so entry 250 gets 279 - 256 = 23.
          palette[3 * i] = static_cast<uint8_t>(i + f / 10);
          palette[3 * i + 1] = static_cast<uint8_t>(i * 3);
          palette[3 * i + 2] = static_cast<uint8_t>(255 - i);
        }
        OGFilePut(out, frame.data(), palette.data());
      }
      if (out->write_error) return false;
      OGFileClose(out);
    }
    return true;
  }();
  return made;
}

void Convert(benchmark::State &state, const std::string &input, const std::string &output) {
  if (!MakeClip()) {
    state.SkipWithError("the clip could not be written");
    return;
  }
  // The single quotes stop the shell from expanding the question marks of kSequence, so the
  // program receives the pattern itself. With input from /dev/null it cannot wait on the terminal.
  const std::string command = std::string(ORVCONV_PROGRAM) + " -y '" + Folder() + "/" + input + "' '" + Folder() +
                              "/" + output + "' >/dev/null 2>&1 </dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("orvconv failed: " + input + " -> " + output).c_str());
      return;
    }
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// The range must cover kFrames: 0-299 are the 300 stills clip000.png to clip299.png.
const char kSequence[] = "clip???.png*0-299";

void BM_FlcToAvi(benchmark::State &s) { Convert(s, "clip.flc", "out.avi"); }
void BM_FlcToPng(benchmark::State &s) { Convert(s, "clip.flc", "out.png"); }
void BM_AviToFlc(benchmark::State &s) { Convert(s, "clip.avi", "out.flc"); }
void BM_AviToPng(benchmark::State &s) { Convert(s, "clip.avi", "out.png"); }
void BM_PngToFlc(benchmark::State &s) { Convert(s, kSequence, "out.flc"); }
void BM_PngToAvi(benchmark::State &s) { Convert(s, kSequence, "out.avi"); }

// The work happens in a child process, which this process's own processor time leaves out, so both
// the time and the fps rate need the wall clock.
BENCHMARK(BM_FlcToAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FlcToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AviToFlc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AviToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PngToFlc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PngToAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
