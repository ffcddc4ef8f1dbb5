/*
 * Drives one movie frame by frame: Play decodes, shows and advances, then stays in Wait until the
 * next frame may come. Wait polls keys, focus and the movie's own clock, and sleeps between polls.
 * Inside the loop kFinished means "carry on"; any other result leaves Play at once. Pause and
 * focus loss both silence the sound, so paused_, sound_on_ and off_for_focus_ together record who
 * may switch it on again.
 */
#include "player/movie_loop.h"

#include <algorithm>

#include "player/display_setup.h"
#include "player/key_codes.h"
#include "player/player_texts.h"
#include "platform/clock.h"

namespace orv::player {
namespace {

constexpr int kMaxSleepMillis = 10;
constexpr int kWaitCredit = 1;       // balance added when the movie says wait
constexpr int kIdleCredit = 5;       // ... when paused or without the focus
constexpr int kLowestBalance = -100;

}  // namespace

MovieLoop::MovieLoop(const Settings &settings, PlayerWindow &window, Display &display,
                     const PlaybackObserver &observer, int &sleep_balance)
    : settings_(settings), window_(window), display_(display), observer_(observer), sleep_balance_(sleep_balance) {}

MovieEnd MovieLoop::Play(MovieSource &movie, int32_t *loops_left, const std::function<bool()> &end_now) {
  // A frame count of 0 gives 0 here, as the unsigned subtraction would otherwise wrap to a huge
  // last frame.
  const uint32_t last = movie.frame_count() ? movie.frame_count() - 1 : 0;
  for (;;) {
    const uint8_t *palette = movie.ChangedPalette();
    if (palette && !settings_.sound_only) display_.SetPalette(palette);
    if (settings_.differences_only && !settings_.sound_only) {
      display_.Clear(0);
      display_.Repaint();
    }
    movie.DecodeFrame();
    ShowFrame(movie);
    if (settings_.frame_counter)
      window_.SetCaption(std::string(kFrameCaptionPrefix) + std::to_string(movie.current_frame() + 1));

    bool finished = false;
    if (movie.current_frame() != last) {
      movie.Advance();
    } else if (loops_left) {
      if (CountDownLoop(*loops_left)) {
        // Advancing before the wait makes the first frame of the next play follow the last like
        // any other frame.
        movie.Advance();
      } else {
        finished = true;
      }
    } else {
      finished = true;
    }
    // Waiting also after the final frame keeps that picture up for its time before Play returns.
    MovieEnd end = Wait(movie, end_now);
    if (end != MovieEnd::kFinished) return end;
    if (finished) return MovieEnd::kFinished;
  }
}

void MovieLoop::ShowFrame(MovieSource &movie) {
  if (settings_.sound_only) {
    DrawProgressBar(movie);
  } else {
    movie.CopyToDisplay(display_);
    display_.Show();
  }
  if (observer_.frame_shown) observer_.frame_shown(movie);
}

void MovieLoop::DrawProgressBar(const MovieSource &movie) {
  uint32_t frames = std::max<uint32_t>(movie.frame_count(), 1);
  int width = display_.width();
  // At frame 50 of 100 and width 200 this gives 50 * 200 / 100 + 1 = 101 lit pixels; the 64-bit
  // product keeps long movies from overflowing.
  int lit = static_cast<uint8_t>(uint64_t{movie.current_frame()} * static_cast<uint32_t>(width) / frames + 1);
  uint8_t *line = display_.bits();
  for (int x = 0; x < width; ++x) line[x] = x < lit ? kProgressIndex : 0;
  display_.Repaint();
}

MovieEnd MovieLoop::HandleKey(uint8_t code, MovieSource &movie) {
  const uint32_t disabled = settings_.disabled_controls;
  switch (code) {
    case key::kEnter:
      if (paused_) step_ = true;
      break;
    case key::kEscape:
    case key::kCloseRequest:
      if (!(disabled & control::kQuit)) return MovieEnd::kQuit;
      break;
    case key::kSpace:
      if (!(disabled & control::kPause)) {
        paused_ = !paused_;
        if (paused_) {
          movie.SetSound(false);
          sound_on_ = false;
        } else if (!off_for_focus_) {
          sound_on_ = movie.SetSound(true);  // a failed resume keeps the sound off
        }
      }
      break;
    case key::kFullStop:
      if (!(disabled & control::kSkip)) return MovieEnd::kNext;
      break;
    default: break;
  }
  return MovieEnd::kFinished;
}

MovieEnd MovieLoop::Wait(MovieSource &movie, const std::function<bool()> &end_now) {
  for (;;) {
    if (end_now && end_now()) return MovieEnd::kNext;
    const bool key_waiting = window_.KeyWaiting();
    if (window_.TerminateRequested()) return MovieEnd::kTerminate;
    if (key_waiting) {
      MovieEnd end = HandleKey(window_.TakeKey(), movie);
      if (end != MovieEnd::kFinished) return end;
    }
    const bool focused = window_.HasFocus() || settings_.play_without_focus;
    FollowFocus(movie, focused);
    const bool wait = movie.Wait();
    if (wait) sleep_balance_ += kWaitCredit;
    if (!focused || paused_) sleep_balance_ += kIdleCredit;
    if (sleep_balance_ > 0) {
      uint64_t before = platform::MonotonicNanos();
      platform::SleepMillis(static_cast<uint32_t>(std::min(sleep_balance_, kMaxSleepMillis)));
      int slept = static_cast<int>((platform::MonotonicNanos() - before) / 1000000);
      // Sleeping longer than asked is paid back: with a balance of 5 and 7 ms slept it falls to
      // -2, and the next polls go without sleep until credit lifts it above 0. The floor limits
      // how long that polling can last.
      sleep_balance_ = std::max(sleep_balance_ - slept, kLowestBalance);
    }
    if (end_now && end_now()) return MovieEnd::kNext;
    // While paused, only a step gets past this test, and even then the frame must be due and the
    // window focused.
    if (!(wait || !focused || (paused_ && !step_))) break;
  }
  // Cleared here so that one Enter lets just one frame through.
  step_ = false;
  return MovieEnd::kFinished;
}

void MovieLoop::FollowFocus(MovieSource &movie, bool focused) {
  if (focused) {
    if (off_for_focus_) {
      off_for_focus_ = false;
      if (!paused_) sound_on_ = movie.SetSound(true);
    }
  } else if (sound_on_) {
    movie.SetSound(false);
    sound_on_ = false;
    off_for_focus_ = true;
  }
}

}  // namespace orv::player
