// Compressed-video movies in the player: the loop shows every frame in order, loops,
// keeps to the movie's rate by the clock or by its sound (which never drifts), skips
// the copy of late frames, passes over a damaged movie, and plays in a list with
// palette-video movies. Dummy video driver, manual clock; the sound plays on devices
// that take their bytes by that clock, through each back end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "player/movie_source.h"
#include "player/options.h"
#include "player/playback.h"
#include "player/player_window.h"
#include "player/zelm_movie.h"
#include "sample_movies.h"
#include "vex/decoder/writer/movie_writer.h"
#include "sound/fake_audio_port.h"
#include "player/sound/sound_output.h"
#include "support/media.h"
#include "zelm/format/container.h"
#include "zelmdec.h"

namespace orv::player {
namespace {

std::vector<std::string> g_boxes;
int CaptureBox(const platform::MessageBoxRequest &r) {
  g_boxes.push_back(r.text);
  return 1;
}

class ZelmPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_boxes.clear();
    platform::SetMessageBoxHook(CaptureBox);
    dir_ = test::TempDir();
  }
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }

  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(zelm::testing::WriteFile(path, bytes));
    return path;
  }
  // 32 x 16 at 30 frames a second, with a tone at 11025 Hz when asked.
  std::string MakeMovie(const std::string &name, uint32_t frames, bool sound, uint32_t rate_num = 30,
                        uint32_t rate_den = 1) {
    zelm::testing::MovieSpec spec;
    spec.width = 32;
    spec.height = 16;
    spec.rate_num = rate_num;
    spec.rate_den = rate_den;
    return Write(name, sound ? zelm::testing::MovieWithSound(7, spec, frames, 11025)
                             : zelm::testing::MixedMovie(7, spec, frames, false));
  }

  // Runs the player's loop on the command line; the trace lists "name:frame".
  std::vector<std::string> Play(const std::string &command,
                                std::function<void(const std::string &, uint32_t)> on_frame = {}) {
    ParseEnvironment environment = SystemParseEnvironment();
    environment.quick_play_entry = [] { return std::string(); };
    ParsedCommandLine parsed = ParseCommandLine(CommandText(command, environment.exists), environment);
    EXPECT_TRUE(parsed.ok) << command;
    window_ = PlayerWindow::Create(parsed.settings);
    EXPECT_TRUE(window_);
    std::vector<std::string> trace;
    std::string current;
    Playback playback(parsed.settings, parsed.movies, *window_);
    PlaybackObserver observer;
    observer.movie_opened = [&](const MovieName &m) {
      current = m.path.substr(m.path.rfind('/') + 1);
      current = current.substr(0, current.find('.'));
    };
    observer.frame_shown = [&](const MovieSource &movie) {
      trace.push_back(current + ":" + std::to_string(movie.current_frame()));
      if (on_frame) on_frame(current, movie.current_frame());
    };
    playback.set_observer(observer);
    playback.Run();
    summary_ = playback.summary();
    return trace;
  }

  void PushText(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window_->id();
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
  }
  void PushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_->id();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }

  static std::vector<std::string> Frames(const std::string &name, uint32_t count) {
    std::vector<std::string> v;
    for (uint32_t f = 0; f < count; ++f) v.push_back(name + ":" + std::to_string(f));
    return v;
  }

  platform::ManualClock clock_;
  std::string dir_;
  std::unique_ptr<PlayerWindow> window_;
  std::optional<SummaryFigures> summary_;
};

TEST_F(ZelmPlayback, EveryFrameInOrderLoopedAndPacedByTheClock) {
  const std::string a = MakeMovie("a.zlm", 6, false);
  const uint64_t start = clock_.Nanos();
  std::vector<uint64_t> at;
  std::vector<std::string> trace = Play(a + " /L2 /J", [&](const std::string &, uint32_t) {
    at.push_back(clock_.Nanos() - start);
  });
  std::vector<std::string> want = Frames("a", 6);
  const std::vector<std::string> round = want;
  want.insert(want.end(), round.begin(), round.end());
  EXPECT_EQ(trace, want);
  for (size_t i = 1; i < at.size(); ++i)
    EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]) / 1e6, 33.33, 11.0) << i;
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->summary.FramesPlayed, 12u);
  EXPECT_EQ(summary_->summary.FramesSkipped, 0u);
  EXPECT_EQ(summary_->summary.FrameTime, 3333u);
  EXPECT_EQ(summary_->display_blitter.rfind("DIBSection", 0), 0u) << summary_->display_blitter;
  // Six frames at 30 a second: the busiest second is the whole movie, from frame 1.
  CVReader *r = CVOpen(a.c_str(), 0);
  ASSERT_NE(r, nullptr);
  uint32_t total = 0;
  for (uint32_t k = 1; k <= 6; ++k) total += CVFrameSize(r, k);
  CVClose(r);
  EXPECT_EQ(summary_->summary.AverageFrameSize, total / 6);
  EXPECT_EQ(summary_->highest_rate, total);
  EXPECT_EQ(summary_->highest_rate_frame, 1u);
  EXPECT_TRUE(g_boxes.empty());
}

// Space after frame 1 pauses; Enter shows one frame more and the pause goes on; Space
// again resumes at the movie's own pace: every frame once and in order, none skipped
// and none hurried for the time the pause took. Keys that mean nothing to the player
// each take one turn of the paused wait, so they hold the pause on the manual clock.
TEST_F(ZelmPlayback, PauseHoldsTheFrameUntilSingleStepOrResume) {
  const std::string a = MakeMovie("a.zlm", 6, false);
  constexpr int kHoldKeys = 30;
  auto hold = [this] {
    for (int i = 0; i < kHoldKeys; ++i) PushText("x");
  };
  std::vector<uint64_t> at;
  std::vector<std::string> trace = Play(a + " /J", [&](const std::string &, uint32_t frame) {
    at.push_back(clock_.Nanos());
    if (frame != 1) return;
    PushText(" ");
    hold();
    PushKey(SDLK_RETURN);
    hold();
    PushText(" ");
  });
  EXPECT_EQ(trace, Frames("a", 6));
  ASSERT_EQ(at.size(), 6u);
  auto millis = [&](size_t i) { return static_cast<double>(at[i] - at[i - 1]) / 1e6; };
  EXPECT_NEAR(millis(1), 33.33, 11.0);
  EXPECT_GT(millis(2), 100.0);  // paused until the step
  EXPECT_GT(millis(3), 100.0);  // paused after it until Space
  // The frame due during the pause comes at the resume, then the movie's pace again:
  // no rush to make up the paused time.
  EXPECT_LT(millis(4), 44.0);
  EXPECT_NEAR(millis(5), 33.33, 11.0);
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->summary.FramesPlayed, 6u);
  EXPECT_EQ(summary_->summary.FramesSkipped, 0u);
}

TEST_F(ZelmPlayback, ListOfBothFormatsAndADamagedMoviePassedOver) {
  const std::string a = MakeMovie("a.zlm", 3, false);
  std::vector<uint8_t> damaged = zelm::testing::MixedMovie(3, {}, 4, false);
  damaged.resize(60);  // the header and a little of the index
  const std::string bad = Write("bad.zlm", damaged);
  const std::string c = MakeMovie("c.zlm", 2, false);
  const std::string v = dir_ + "/v.vxr";
  const std::vector<uint8_t> palette_video =
      vexor::testing::WriteMovie(vexor::testing::RandomMovie(5, 32, 16, 2, true));
  std::ofstream(v, std::ios::binary)
      .write(reinterpret_cast<const char *>(palette_video.data()), static_cast<std::streamsize>(palette_video.size()));
  std::vector<std::string> trace = Play(a + " " + bad + " " + v + " " + c + " /J");
  std::vector<std::string> want = Frames("a", 3);
  for (const auto &f : Frames("v", 2)) want.push_back(f);
  for (const auto &f : Frames("c", 2)) want.push_back(f);
  EXPECT_EQ(trace, want);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Error opening file: " + bad + ".");
}

// Frames whose bytes are damaged play through as whatever they decode to: every frame
// is shown, nothing is touched outside the buffers (the sanitizer build checks).
TEST_F(ZelmPlayback, DamagedFramesPlayThrough) {
  zelm::testing::MovieSpec spec;
  spec.width = 40;
  spec.height = 24;
  const std::vector<uint8_t> good = zelm::testing::MovieWithSound(5, spec, 8, 11025);
  std::mt19937 rng(17);
  for (int round = 0; round < 6; ++round) {
    std::vector<uint8_t> bad = good;
    // The header, track table and index stay; the frame records take the damage.
    const size_t from = bad.size() / 3;
    for (int n = 0; n < 40; ++n) bad[from + rng() % (bad.size() - from)] ^= static_cast<uint8_t>(1 + rng() % 255);
    const std::string path = Write("bad" + std::to_string(round) + ".zlm", bad);
    std::vector<std::string> trace = Play(path + " /J /F");
    EXPECT_EQ(trace.size(), 8u) << round;
  }
}

// The loop's steps on one movie, as the player takes them; after frame `stall_after`
// the picture stands still for `stall_ms` while the sound goes on (the devices and
// the back end's timer run).
struct SourceRun {
  std::vector<uint64_t> shown_at;
  SummaryFigures figures;
};
SourceRun RunSource(platform::ManualClock &clock, const std::string &path, Settings settings, uint32_t frames,
                    uint32_t stall_after = UINT32_MAX, uint32_t stall_ms = 0) {
  SourceRun run;
  auto port = std::make_unique<sound::testing::FakePort>();
  sound::testing::FakePort &devices = *port;
  sound::SoundOutput output(settings.direct_sound, std::move(port));
  auto step = [&] {
    clock.AdvanceMillis(1);
    devices.AdvanceAll();
    if (settings.direct_sound) devices.Tick();
  };
  auto window = PlayerWindow::Create(settings);
  std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, path, 0}, settings, output.back_end());
  EXPECT_TRUE(movie);
  if (!window || !movie) return run;
  window->Present({movie->width(), movie->height()});
  DisplayRequest request;
  request.movie_width = movie->width();
  request.movie_height = movie->height();
  request.true_colour = movie->true_colour();
  auto display = Display::Create(window->sdl_window(), request);
  EXPECT_TRUE(display);
  if (!display) return run;
  movie->SetRounds(1);
  movie->Attach(*display);
  const uint64_t start = clock.Nanos();
  for (uint32_t i = 0; i < frames; ++i) {
    movie->DecodeFrame();
    movie->CopyToDisplay(*display);
    display->Show();
    run.shown_at.push_back(clock.Nanos() - start);
    if (i == stall_after)
      for (uint32_t ms = 0; ms < stall_ms; ++ms) step();
    if (i + 1 < frames) movie->Advance();
    while (movie->Wait()) step();
  }
  movie->FillSummary(run.figures);
  return run;
}

class ZelmSoundClock : public ZelmPlayback, public ::testing::WithParamInterface<bool> {};

TEST_P(ZelmSoundClock, PictureKeepsToTheSoundWithoutDriftOverTenMinutes) {
  // Ten minutes at two seconds a frame: 300 frames.
  const std::string a = MakeMovie("long.zlm", 300, true, 1, 2);
  Settings settings;
  settings.direct_sound = GetParam();
  SourceRun run = RunSource(clock_, a, settings, 300);
  ASSERT_EQ(run.shown_at.size(), 300u);
  // Every frame within the device's lead of its time, the last as the first.
  const double first_error = static_cast<double>(run.shown_at[1]) / 1e6 - 2000.0;
  EXPECT_LT(std::abs(first_error), 150.0);
  for (size_t k : {size_t{150}, size_t{299}})
    EXPECT_NEAR(static_cast<double>(run.shown_at[k]) / 1e6 - 2000.0 * static_cast<double>(k), first_error, 2.0) << k;
  EXPECT_EQ(run.figures.summary.SoundSkips, 0u);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZelmSoundClock, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Callback" : "Queue"; });

TEST_P(ZelmSoundClock, LateFramesSkipTheirCopyUnlessNeverSkip) {
  const std::string a = MakeMovie("a.zlm", 120, true);  // four seconds, of which one plays
  Settings settings;
  settings.direct_sound = GetParam();
  SourceRun skipping = RunSource(clock_, a, settings, 30, 3, 2000);
  EXPECT_EQ(skipping.figures.summary.FramesPlayed, 30u);
  EXPECT_GT(skipping.figures.summary.FramesSkipped, 0u);
  Settings never = settings;
  never.open_flags |= open_flag::kNeverSkip;
  SourceRun all = RunSource(clock_, a, never, 30, 3, 2000);
  EXPECT_EQ(all.figures.summary.FramesSkipped, 0u);
}

// The summary's data-rate lines: the busiest second (here two frames at 2 a second)
// and the frame it starts at, found from the index at open.
TEST_F(ZelmPlayback, SummaryNamesTheBusiestSecond) {
  const std::string path = MakeMovie("rates.zlm", 9, false, 2, 1);
  CVReader *r = CVOpen(path.c_str(), 0);
  ASSERT_NE(r, nullptr);
  uint32_t total = 0, best = 0, best_frame = 0;
  for (uint32_t k = 1; k <= 9; ++k) {
    total += CVFrameSize(r, k);
    if (k < 9 && CVFrameSize(r, k) + CVFrameSize(r, k + 1) > best)
      best = CVFrameSize(r, k) + CVFrameSize(r, k + 1), best_frame = k;
  }
  CVClose(r);
  std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, path, 0}, Settings{}, nullptr);
  ASSERT_TRUE(movie);
  SummaryFigures f;
  movie->FillSummary(f);
  EXPECT_EQ(f.summary.AverageFrameSize, total / 9);
  EXPECT_EQ(f.highest_rate, best);
  EXPECT_EQ(f.highest_rate_frame, best_frame);
  EXPECT_NE(best_frame, 1u);  // the key frames make the busiest second start later
}

// A movie with an alpha plane shows over black: the display holds the reader's
// conversion with alpha, blended.
TEST_F(ZelmPlayback, AlphaMovieShowsOverBlack) {
  zelm::testing::MovieSpec spec;
  spec.width = 32;
  spec.height = 16;
  spec.video_flags = zelm::kVideoAlpha;
  const std::string path = Write("alpha.zlm", zelm::testing::MixedMovie(8, spec, 1, false));
  std::vector<uint32_t> want(32 * 16);
  CVReader *reader = CVOpen(path.c_str(), CV_OPEN_FOREGROUND | CV_OPEN_ALPHA);
  ASSERT_NE(reader, nullptr);
  CVDecodeFrame(reader);
  CVCopyToBuffer(reader, want.data(), 32 * 4, 16, 0, 0, 5);
  CVClose(reader);
  uint32_t translucent = 0;
  for (uint32_t p : want) translucent += (p >> 24) != 255;
  EXPECT_GT(translucent, 0u);
  BlendOverBlack(want.data(), want.size());

  Settings settings;
  auto window = PlayerWindow::Create(settings);
  ASSERT_TRUE(window);
  std::unique_ptr<MovieSource> movie = OpenMovieSource({MovieName::Kind::kFile, path, 0}, settings, nullptr);
  ASSERT_TRUE(movie);
  DisplayRequest request;
  request.true_colour = true;
  request.movie_width = request.output_width = 32;
  request.movie_height = request.output_height = 16;
  auto display = Display::Create(window->sdl_window(), request);
  ASSERT_TRUE(display);
  movie->Attach(*display);
  movie->DecodeFrame();
  movie->CopyToDisplay(*display);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(reinterpret_cast<const uint32_t *>(display->bits() + y * display->pitch())[x], want[y * 32 + x])
          << x << "," << y;
}

TEST(BlendOverBlack, ScalesEveryColourByItsAlphaRounded) {
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t c = 0; c < 256; ++c) {
      uint32_t pixel = a << 24 | c << 16 | (255 - c) << 8 | c;
      BlendOverBlack(&pixel, 1);
      const uint32_t want = (c * a * 2 + 255) / 510, want_g = ((255 - c) * a * 2 + 255) / 510;
      ASSERT_EQ(pixel, want << 16 | want_g << 8 | want) << a << " " << c;
    }
  }
}

}  // namespace
}  // namespace orv::player
