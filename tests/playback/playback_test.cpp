// The playback loop with movies made by the test writer, on SDL's dummy video driver
// and the manual clock: which frames of which movies are shown, in what order, and
// what keys do.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "player/options.h"
#include "player/playback.h"
#include "player/player_window.h"
#include "support/media.h"

namespace orv::player {
namespace {

std::vector<std::string> g_boxes;
int CaptureBox(const platform::MessageBoxRequest &r) {
  g_boxes.push_back(std::string(r.caption) + "|" + r.text);
  return 1;
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    g_boxes.clear();
    platform::SetMessageBoxHook(CaptureBox);
    dir_ = test::TempDir();
  }
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }

  // A movie of `frames` frames named name.vxr; returns its path.
  std::string MakeMovie(const std::string &name, uint32_t frames, bool ring = false) {
    vexor::testing::Movie movie = vexor::testing::RandomMovie(frames * 7 + 1, 32, 16, frames + (ring ? 1 : 0), true);
    if (ring) movie.flags |= 1;
    std::vector<uint8_t> bytes = vexor::testing::WriteMovie(movie);
    std::string path = dir_ + "/" + name + ".vxr";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Runs the player on the command line; the trace lists "name:frame" for every frame
  // shown. on_frame may push events while a frame is shown.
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
    {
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
      observer.closing_movie_opened = [&] { closing_opened_ = true; };
      playback.set_observer(observer);
      closing_opened_ = false;
      if (!closing_image_.empty()) playback.set_closing_movie({closing_image_, "", {}});
      playback.Run();
      summary_ = playback.summary();
    }
    window_.reset();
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

  static std::vector<std::string> Frames(const std::string &name, uint32_t first, uint32_t last) {
    std::vector<std::string> v;
    for (uint32_t f = first; f <= last; ++f) v.push_back(name + ":" + std::to_string(f));
    return v;
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  platform::ManualClock clock_;
  std::string dir_;
  std::unique_ptr<PlayerWindow> window_;
  std::optional<SummaryFigures> summary_;
  std::vector<uint8_t> closing_image_;  // a closing movie when not empty
  bool closing_opened_ = false;
};

TEST_F(PlaybackTest, OneMovieLoopedTwice) {
  std::string a = MakeMovie("a", 3);
  EXPECT_EQ(Play(a + " /J /L2"), Join({Frames("a", 0, 2), Frames("a", 0, 2)}));
}

TEST_F(PlaybackTest, OneMovieLoopedThroughItsRingFrame) {
  std::string a = MakeMovie("a", 3, true);
  // Frame 0 is decoded from scratch once; the ring frame (numbered 3) shows it again.
  EXPECT_EQ(Play(a + " /J /L2"), Join({Frames("a", 0, 3), Frames("a", 1, 2)}));
}

TEST_F(PlaybackTest, TwoMoviesLoopedTwice) {
  std::string a = MakeMovie("a", 2), b = MakeMovie("b", 3);
  EXPECT_EQ(Play(a + " " + b + " /J /L2"),
            Join({Frames("a", 0, 1), Frames("b", 0, 2), Frames("a", 0, 1), Frames("b", 0, 2)}));
}

TEST_F(PlaybackTest, EscapeEndsTheListAndFullStopSkipsToTheNextMovie) {
  std::string a = MakeMovie("a", 4), b = MakeMovie("b", 2), c = MakeMovie("c", 2);
  const std::string list = a + " " + b + " " + c + " /J";
  auto on_frame = [&](SDL_Keycode key, const char *text) {
    return [=, this](const std::string &name, uint32_t frame) {
      if (name == "a" && frame == 1) {
        if (text) {
          PushText(text);
        } else {
          PushKey(key);
        }
      }
    };
  };
  EXPECT_EQ(Play(list, on_frame(SDLK_ESCAPE, nullptr)), Frames("a", 0, 1));
  EXPECT_EQ(Play(list, on_frame(0, ".")), Join({Frames("a", 0, 1), Frames("b", 0, 1), Frames("c", 0, 1)}));
  // /U7 disables pausing, skipping and quitting: every key is ignored.
  EXPECT_EQ(Play(list + " /U7", on_frame(SDLK_ESCAPE, nullptr)),
            Join({Frames("a", 0, 3), Frames("b", 0, 1), Frames("c", 0, 1)}));
  EXPECT_EQ(Play(list + " /U7", on_frame(0, ".")), Join({Frames("a", 0, 3), Frames("b", 0, 1), Frames("c", 0, 1)}));
}

TEST_F(PlaybackTest, PauseHoldsTheFrameUntilSingleStepsOrResume) {
  std::string a = MakeMovie("a", 4);
  int shown = 0;
  std::vector<std::string> trace = Play(a + " /J", [&](const std::string &, uint32_t frame) {
    ++shown;
    if (frame == 0) {
      PushText(" ");  // pause after frame 0
      PushKey(SDLK_RETURN);  // one step: frame 1
    } else if (frame == 1) {
      PushText(" ");  // resume
    }
  });
  EXPECT_EQ(trace, Frames("a", 0, 3));
}

TEST_F(PlaybackTest, AMissingMovieShowsTheErrorAndStopsTheList) {
  std::string b = MakeMovie("b", 2);
  std::string missing = dir_ + "/missing.vxr";
  EXPECT_TRUE(Play("\"" + missing + "\" " + b + " /J").empty());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "VexPlay|Error opening file: " + missing + ".");
}

TEST_F(PlaybackTest, SummaryDescribesTheLastMovie) {
  std::string a = MakeMovie("a", 3);
  Play(a + " /J /S");
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->summary.FramesPlayed, 3u);
  EXPECT_EQ(summary_->summary.FrameTime, 6667u);  // the writer's movies run at about 15 frames per second
  EXPECT_EQ(summary_->summary.BlitTime, 0u);  // the waits between frames are not copying
  EXPECT_EQ(summary_->display_blitter.rfind("DIBSection", 0), 0u) << summary_->display_blitter;
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].rfind("Vexor Summary|  Frame rate: 14.9\r\n  Frame rate obtained: ", 0), 0u) << g_boxes[0];
}

// The dummy driver never gives the window the focus: the movie plays all the same
// (no /J here).
TEST_F(PlaybackTest, AWindowThatNeverHadTheFocusPlays) {
  std::string a = MakeMovie("a", 3);
  EXPECT_EQ(Play(a), Frames("a", 0, 2));
}

// SIGTERM (as SIGINT) ends the list at once even with quitting disabled, and the
// summary of what was played still comes; no closing movie follows.
TEST_F(PlaybackTest, ATerminalSignalEndsThePlayerEvenWithQuittingDisabled) {
  std::string a = MakeMovie("a", 3), b = MakeMovie("b", 2);
  closing_image_ = vexor::testing::WriteMovie(vexor::testing::RandomMovie(77, 16, 8, 2, true));
  std::vector<std::string> trace = Play(a + " " + b + " /J /U4 /L3 /S", [&](const std::string &, uint32_t frame) {
    if (frame == 1) std::raise(SIGTERM);
  });
  EXPECT_EQ(trace, Frames("a", 0, 1));
  EXPECT_FALSE(closing_opened_);
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->summary.FramesPlayed, 2u);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].rfind("Vexor Summary|", 0), 0u) << g_boxes[0];
}

// /V2 without /B asked for direct video memory; the full-screen 320x200 display
// shows the same picture.
TEST_F(PlaybackTest, FullScreen320x200WithoutDoubleBufferingPlays) {
  std::string a = MakeMovie("a", 2);
  EXPECT_EQ(Play(a + " /J /V2"), Frames("a", 0, 1));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->display_blitter, "Full screen 320x200");
}

// A display that cannot be made stops the list with one box: the closing movie does
// not try again.
TEST_F(PlaybackTest, AGraphicsBufferFailureShowsOneBoxAndNoClosingMovie) {
  std::string a = MakeMovie("a", 2);
  closing_image_ = vexor::testing::WriteMovie(vexor::testing::RandomMovie(77, 16, 8, 2, true));
  for (const char *request : {" /V1 /W-3", " /W-99999"}) {  // stretched full screen; an absurd width
    g_boxes.clear();
    EXPECT_TRUE(Play(a + " /J" + request).empty()) << request;
    EXPECT_EQ(g_boxes, std::vector<std::string>{"VexPlay|Error opening graphics buffer."}) << request;
    EXPECT_FALSE(closing_opened_) << request;
  }
}

// /D switches the screen to a full-screen mode of that size for the playback, with
// the picture centred on it, and back at the end. The dummy display has one mode,
// 1024x768 (/D4); for any other resolution nothing changes.
TEST_F(PlaybackTest, DisplayResolutionIsAFullScreenModeWhilePlaying) {
  std::string a = MakeMovie("a", 2);
  struct Seen {
    Uint32 flags = 0;
    int surface_w = 0, surface_h = 0;
    uint64_t lit_outside = 0, lit_inside = 0;
  };
  const auto play = [&](const std::string &switches) {
    Seen seen;
    Play(a + " /J " + switches, [&](const std::string &, uint32_t frame) {
      if (frame != 1) return;
      seen.flags = SDL_GetWindowFlags(window_->sdl_window());
      SDL_Surface *surface = SDL_GetWindowSurface(window_->sdl_window());
      ASSERT_TRUE(surface);
      seen.surface_w = surface->w;
      seen.surface_h = surface->h;
      const SDL_Rect picture{(surface->w - 32) / 2, (surface->h - 16) / 2, 32, 16};
      for (int y = 0; y < surface->h; ++y) {
        const auto *row = static_cast<const uint8_t *>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
          uint32_t pixel = 0;
          std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
          const SDL_Point at{x, y};
          ((SDL_PointInRect(&at, &picture) ? seen.lit_inside : seen.lit_outside)) += (pixel & 0xFFFFFF) != 0;
        }
      }
    });
    return seen;
  };
  const Seen d4 = play("/D4");
  EXPECT_EQ(d4.flags & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN));
  EXPECT_EQ(d4.surface_w, 1024);
  EXPECT_EQ(d4.surface_h, 768);
  EXPECT_EQ(d4.lit_outside, 0u);
  EXPECT_GT(d4.lit_inside, 0u);
  const Seen d2 = play("/D2");
  EXPECT_EQ(d2.flags & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(d2.surface_w, 32);
  EXPECT_TRUE(g_boxes.empty());
}

// After the playback the desktop mode and the window come back.
TEST_F(PlaybackTest, DisplayResolutionIsRestoredAtTheEnd) {
  std::string a = MakeMovie("a", 1);
  ParseEnvironment environment = SystemParseEnvironment();
  ParsedCommandLine parsed = ParseCommandLine(CommandText(a + " /J /D4", environment.exists), environment);
  ASSERT_TRUE(parsed.ok);
  window_ = PlayerWindow::Create(parsed.settings);
  ASSERT_TRUE(window_);
  {
    Playback playback(parsed.settings, parsed.movies, *window_);
    playback.Run();
  }
  EXPECT_FALSE(window_->display_mode());
  EXPECT_EQ(SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN, 0u);
  window_.reset();
}

TEST_F(PlaybackTest, FramesArePacedByTheMovieRate) {
  std::string a = MakeMovie("a", 5);
  uint64_t start = clock_.Nanos();
  std::vector<uint64_t> at;
  Play(a + " /J", [&](const std::string &, uint32_t) { at.push_back(clock_.Nanos() - start); });
  ASSERT_EQ(at.size(), 5u);
  for (size_t i = 1; i < at.size(); ++i) {
    double gap_ms = static_cast<double>(at[i] - at[i - 1]) / 1e6;
    EXPECT_NEAR(gap_ms, 66.67, 11.0) << i;  // sleeps of at most 10 ms at a time
  }
}

}  // namespace
}  // namespace orv::player
