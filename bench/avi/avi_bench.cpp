// Frames per second of the container layers on real Motion-JPEG movies: every frame
// in turn decoded to 32-bit pixels, as the graphics input reader asks for them.
#include <benchmark/benchmark.h>

#include "orvutil.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "support/media.h"

namespace {

// Opening the movie stays outside the timed loop; each iteration reads one frame and moves to the
// next.
void BM_AviMotionJpeg(benchmark::State &state) {
  const std::string path = orv::test::MediaFile("kphotoalbum", "usr/share/kphotoalbum/demo/movie.avi");
  std::string error;
  // A missing file and a failed open both end as a null pointer, so the one test below skips the
  // benchmark in either case.
  auto video = path.empty() ? nullptr : orv::avi::AviVideo::Open(path.c_str(), error);
  if (!video) {
    state.SkipWithError("kphotoalbum's movie.avi is not in the media cache (scripts/fetch-media)");
    return;
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    video->ReadFrame(frame);
    benchmark::DoNotOptimize(video->picture().pixels.data());
    // Wraps to frame 0 after the last, since the library chooses the number of iterations.
    frame = (frame + 1) % video->frame_count();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AviMotionJpeg)->Unit(benchmark::kMicrosecond);

// Here the file object keeps the position itself, unlike the AVI case, which passes a frame
// number.
void BM_QuickTimeMotionJpeg(benchmark::State &state) {
  const std::string path = orv::test::MediaFile("pd-extendedview", "usr/share/doc/pd-extendedview/media/diver.mov");
  QTFile *file = path.empty() ? nullptr : QTFileOpen(path.c_str());
  if (!file) {
    state.SkipWithError("pd-extendedview's diver.mov is not in the media cache (scripts/fetch-media)");
    return;
  }
  for (auto _ : state) {
    // Rewinds before reading once the position has reached the end; the seek is part of the
    // measured time.
    if (file->frame_number >= file->frame_count) QTFileGoto(file, 0);
    QTFileGet(file);
    benchmark::DoNotOptimize(file->frame_buffer);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  QTFileClose(file);
}
BENCHMARK(BM_QuickTimeMotionJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
