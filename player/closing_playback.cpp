#include "player/closing_playback.h"

#include "player/display_setup.h"
#include "player/messages.h"
#include "player/movie_source.h"
#include "player/player_texts.h"
#include "platform/clock.h"

namespace orv::player {

Settings ClosingSettings(const Settings &list) {
  Settings s = list;
  s.disabled_controls &= ~control::kQuit;  // quitting works even after /U4
  s.stretch_width = s.stretch_height = 0;
  s.frame_counter = false;
  s.window_flags |= window_flag::kKeepBuffer;
  // The surface blitter copies at 1x: no doubling of any kind.
  s.window_flags &= ~(window_flag::kSmoothing | window_flag::kInterlacedDoubling);
  // The movie's own rate, and its lines as they are.
  s.open_flags &= ~(open_flag::kSetRate | open_flag::kNormalLines);
  s.open_flags |= open_flag::kNormalLines;
  return s;
}

ClosingPlayback::ClosingPlayback(const ClosingMovie &closing, const Settings &list_settings, PlayerWindow &window)
    : closing_(closing), settings_(ClosingSettings(list_settings)), window_(window) {}

void ClosingPlayback::Play(std::unique_ptr<Display> &display, const PlaybackObserver &observer, int &sleep_balance,
                           vexor::SoundBackEnd *sound) {
  // The buffer is cleared once here and kept by the display setup.
  if (display) display->Clear(0);
  std::unique_ptr<MovieSource> movie = OpenMovieImage(closing_.image, settings_, sound);
  if (!movie) {
    ShowError(kOpenErrorPrefix, kClosingMovieName, kOpenErrorSuffix);
    return;
  }
  deadline_ns_ = platform::MonotonicNanos() + kClosingDisplayMillis * 1'000'000ULL;
  if (observer.closing_movie_opened) observer.closing_movie_opened();
  if (!PrepareDisplay(settings_, window_, display, *movie)) {
    ShowError(kGraphicsBufferError);
    return;
  }
  if (!settings_.sound_only) movie->Attach(*display);
  clicks_seen_ = window_.left_clicks();
  MovieLoop loop(settings_, window_, *display, observer, sleep_balance);
  loop.Play(*movie, nullptr, [this] { return EndNow(); });  // no summary is taken from it
}

bool ClosingPlayback::EndNow() {
  if (window_.left_clicks() != clicks_seen_) {
    clicks_seen_ = window_.left_clicks();
    if (closing_.open_address) closing_.open_address(closing_.address);
    return true;
  }
  return platform::MonotonicNanos() >= deadline_ns_;
}

}  // namespace orv::player
