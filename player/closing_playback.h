// The closing movie: played once after the list through the same loop, with settings
// of its own made from the list's (which stay as they are); ended by its last frame,
// its display time, Escape or a click, which opens its web page.
#pragma once

#include <cstdint>
#include <memory>

#include "player/closing/closing_movie.h"
#include "player/display/display.h"
#include "player/movie_loop.h"
#include "player/player_window.h"
#include "player/settings.h"

namespace orv::player {

// The list's settings as the closing movie plays: quitting always works, no
// stretching, doubling or frame counter, the movie's own rate and lines, and the
// buffer kept (it is cleared once at the start).
Settings ClosingSettings(const Settings &list);

class ClosingPlayback {
 public:
  ClosingPlayback(const ClosingMovie &closing, const Settings &list_settings, PlayerWindow &window);

  // Plays it in `display` (kept when it fits, made otherwise), its sound through
  // `sound` (see OpenMovieSource).
  void Play(std::unique_ptr<Display> &display, const PlaybackObserver &observer, int &sleep_balance,
            vexor::SoundBackEnd *sound);

 private:
  // A click (which opens the web page) or the display time over.
  bool EndNow();

  const ClosingMovie &closing_;
  const Settings settings_;
  PlayerWindow &window_;
  uint32_t clicks_seen_ = 0;  // the left clicks counted when it started
  uint64_t deadline_ns_ = 0;
};

}  // namespace orv::player
