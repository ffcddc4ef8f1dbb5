// The closing movie: played once after the list through the normal loop, with
// settings of its own; ended by its last frame, its display time, Escape or a click,
// which opens its web page.
#include <algorithm>

#include "player/messages.h"
#include "player/movie_source.h"
#include "player/playback.h"
#include "player/player_texts.h"
#include "platform/clock.h"

namespace orv::player {

void Playback::PrepareClosingMovie() {
  settings_.disabled_controls &= ~control::kQuit;  // quitting works even after /U4
  loops_left_ = 1;
  paused_ = step_ = false;
  sound_on_ = true;
  off_for_focus_ = false;
  settings_.stretch_width = settings_.stretch_height = 0;
  settings_.frame_counter = false;
  // The buffer is cleared once here and kept by the display setup.
  if (display_) display_->Clear(0);
  settings_.window_flags |= window_flag::kKeepBuffer;
  // The surface blitter copies at 1x: no doubling of any kind.
  settings_.window_flags &= ~(window_flag::kSmoothing | window_flag::kInterlacedDoubling);
  // The movie's own rate, and its lines as they are.
  settings_.open_flags &= ~(open_flag::kSetRate | open_flag::kNormalLines);
  settings_.open_flags |= open_flag::kNormalLines;
}

void Playback::AttachBuffer(MovieSource &movie) {
  if (!settings_.sound_only) movie.Attach(*display_);
}

void Playback::PlayClosingMovie() {
  closing_played_ = true;
  PrepareClosingMovie();
  std::unique_ptr<MovieSource> movie = OpenMovieImage(closing_->image, settings_);
  if (!movie) {
    ShowError(kOpenErrorPrefix, kClosingMovieName, kOpenErrorSuffix);
    return;
  }
  closing_deadline_ns_ = platform::MonotonicNanos() + kClosingDisplayMillis * 1'000'000ULL;
  if (observer_.closing_movie_opened) observer_.closing_movie_opened();
  if (!PrepareDisplay(*movie)) {
    ShowError(kGraphicsBufferError);
    return;
  }
  AttachBuffer(*movie);
  clicks_seen_ = window_.left_clicks();
  in_closing_ = true;
  PlayFrames(*movie);  // no summary is taken from it
  in_closing_ = false;
}

bool Playback::ClosingMovieClicked() {
  if (!in_closing_ || window_.left_clicks() == clicks_seen_) return false;
  clicks_seen_ = window_.left_clicks();
  if (closing_->open_address) closing_->open_address(closing_->address);
  return true;
}

bool Playback::ClosingMovieTimeUp() const {
  return in_closing_ && platform::MonotonicNanos() >= closing_deadline_ns_;
}

}  // namespace orv::player
