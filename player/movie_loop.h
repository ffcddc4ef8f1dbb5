// One movie's frames, as the player shows them: decode, show, advance, then wait for
// the next with the keys (pause, single step, skip, quit), the focus and the sound;
// a single movie loops as the loop count says.
#pragma once

#include <cstdint>
#include <functional>

#include "player/display/display.h"
#include "player/file_list.h"
#include "player/movie_source.h"
#include "player/player_window.h"
#include "player/settings.h"

namespace orv::player {

// What the loop did, for whoever watches (tests, a host).
struct PlaybackObserver {
  std::function<void(const MovieName &)> movie_opened;
  std::function<void(const MovieSource &)> frame_shown;
  std::function<void()> closing_movie_opened;
};

// How a movie's play ended. kTerminate: a terminal signal; the player ends.
enum class MovieEnd { kFinished, kNext, kQuit, kTerminate };

class MovieLoop {
 public:
  // sleep_balance carries the loop's sleeping credit from movie to movie.
  MovieLoop(const Settings &settings, PlayerWindow &window, Display &display, const PlaybackObserver &observer,
            int &sleep_balance);

  // Plays the movie through. loops_left: the plays left of a single movie, counted
  // down at its end (null for a movie of a list, which plays once). end_now, when
  // given, is asked while waiting whether the movie is to end at once.
  MovieEnd Play(MovieSource &movie, int32_t *loops_left, const std::function<bool()> &end_now = {});

 private:
  void ShowFrame(MovieSource &movie);
  void DrawProgressBar(const MovieSource &movie);
  // The wait after a frame; kFinished means go on with the next frame.
  MovieEnd Wait(MovieSource &movie, const std::function<bool()> &end_now);
  MovieEnd HandleKey(uint8_t code, MovieSource &movie);
  // Sound off while the window has no focus, back on when it returns.
  void FollowFocus(MovieSource &movie, bool focused);

  const Settings &settings_;
  PlayerWindow &window_;
  Display &display_;
  const PlaybackObserver &observer_;
  int &sleep_balance_;
  bool paused_ = false;
  bool sound_on_ = true;          // the movie's sound plays
  bool off_for_focus_ = false;    // sound was switched off because the focus went
  bool step_ = false;
};

}  // namespace orv::player
