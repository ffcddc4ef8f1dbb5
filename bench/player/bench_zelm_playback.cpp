// The player's work per frame of a 1280x720 compressed-video movie of mixed block
// types, on SDL's dummy video driver: decoding, converting into the display's 32-bit
// buffer and copying it to the window surface (1x) or to the renderer's texture. The
// counters give the frames per second one core reaches and the share of a core that
// playing at 30 frames a second takes (the X server's share is not counted here; the
// vexply-zlm script measures the whole player under Xvfb).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/display/display.h"
#include "player/movie_source.h"
#include "player/player_window.h"
#include "sample_movies.h"

namespace {

using namespace orv::player;

constexpr uint32_t kWidth = 1280, kHeight = 720, kFrames = 16, kRate = 30;

const std::string &MoviePath() {
  static const std::string path = [] {
    zelm::testing::MovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.rate_num = kRate;
    const std::string p =
        (std::filesystem::temp_directory_path() / ("zelm_playback_bench_" + std::to_string(getpid()) + ".zlm"))
            .string();
    zelm::testing::WriteFile(p, zelm::testing::MixedMovie(2024, spec, kFrames, false));
    return p;
  }();
  return path;
}

// decode: every frame decoded as well; otherwise one decoded frame is converted and
// copied again and again (the player's own share).
void PlayFrames(benchmark::State &state, DisplayType type, bool decode) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Settings settings;
  auto window = PlayerWindow::Create(settings);
  std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, MoviePath(), 0}, settings, nullptr);
  if (!window || !movie) {
    state.SkipWithError("no window or movie");
    return;
  }
  window->Present({movie->width(), movie->height()});
  DisplayRequest request;
  request.type = type;
  request.true_colour = true;
  request.movie_width = movie->width();
  request.movie_height = movie->height();
  auto display = Display::Create(window->sdl_window(), request);
  if (!display) {
    state.SkipWithError("no display");
    return;
  }
  movie->SetRounds(-1);
  movie->Attach(*display);
  movie->DecodeFrame();
  for (auto _ : state) {
    if (decode) movie->DecodeFrame();
    movie->CopyToDisplay(*display);
    display->Show();
    if (decode) movie->Advance();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["core at 30/s"] = benchmark::Counter(static_cast<double>(state.iterations()) / kRate,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(display->Description());
}

void BM_ZelmFrameSurface(benchmark::State &state) { PlayFrames(state, DisplayType::kDibSection, true); }
void BM_ZelmFrameRenderer(benchmark::State &state) { PlayFrames(state, DisplayType::kStandardDibs, true); }
void BM_ZelmCopySurface(benchmark::State &state) { PlayFrames(state, DisplayType::kDibSection, false); }
void BM_ZelmCopyRenderer(benchmark::State &state) { PlayFrames(state, DisplayType::kStandardDibs, false); }
BENCHMARK(BM_ZelmFrameSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZelmFrameRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZelmCopySurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZelmCopyRenderer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(MoviePath());
  return 0;
}
