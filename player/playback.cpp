#include "player/playback.h"

#include "player/closing_playback.h"
#include "player/display_setup.h"
#include "player/messages.h"
#include "player/movie_source.h"
#include "player/player_texts.h"
#include "vexor.h"

namespace orv::player {

Playback::Playback(const Settings &settings, std::vector<MovieName> movies, PlayerWindow &window)
    : settings_(settings), movies_(std::move(movies)), window_(window), loops_left_(settings.loop_count) {
  window_.SetPaintHandler([this] {
    if (display_) display_->Repaint();
  });
}

Playback::~Playback() { window_.SetPaintHandler(nullptr); }

void Playback::Run() {
  if (movies_.empty()) {
    ShowUsage();
    return;
  }
  if (settings_.no_mmx) VexUseMMX(0);
  sound_ = std::make_unique<sound::SoundOutput>(settings_.direct_sound);
  // A list plays again as the loop count says; a single movie loops by itself.
  bool stop = false;
  do {
    for (const MovieName &name : movies_) {
      MovieEnd end = MovieEnd::kFinished;
      if (!PlayMovie(name, end) || end == MovieEnd::kQuit || end == MovieEnd::kTerminate) {
        terminated_ = end == MovieEnd::kTerminate;
        stop = true;
        break;
      }
    }
  } while (!stop && movies_.size() > 1 && CountDownLoop(loops_left_));
  if (closing_ && movie_opened_ && !display_failed_ && !terminated_)
    ClosingPlayback(*closing_, settings_, window_).Play(display_, observer_, sleep_balance_, sound_->back_end());
  display_.reset();
  window_.LeaveDisplayMode();
  sound_.reset();
  if (settings_.show_summary && summary_ && summary_->summary.FramesPlayed > 0)
    ShowInformation(kSummaryTitle, SummaryText(*summary_));
}

bool Playback::PlayMovie(const MovieName &name, MovieEnd &end) {
  std::unique_ptr<MovieSource> movie = OpenMovieSource(name, settings_, sound_->back_end());
  if (!movie) {
    ShowError(kOpenErrorPrefix, DisplayName(name), kOpenErrorSuffix);
    // A damaged compressed-video movie is passed over; the list goes on.
    end = MovieEnd::kNext;
    return IsCompressedVideo(name);
  }
  const bool single = movies_.size() == 1;
  // A single movie plays its rounds without a break; in a list each play is one.
  movie->SetRounds(single ? (loops_left_ > 0 ? loops_left_ : kEndless) : 1);
  movie_opened_ = true;
  // A display resolution asked for: the screen takes that mode for the playback, or
  // stays as it is where the display has no such mode.
  if (const auto size = DisplayResolutionSize(settings_.display_resolution)) window_.EnterDisplayMode(*size);
  if (observer_.movie_opened) observer_.movie_opened(name);
  if (!PrepareDisplay(settings_, window_, display_, *movie)) {
    display_failed_ = true;
    ShowError(kGraphicsBufferError);
    return false;
  }
  if (!settings_.sound_only) movie->Attach(*display_);
  MovieLoop loop(settings_, window_, *display_, observer_, sleep_balance_);
  end = loop.Play(*movie, single ? &loops_left_ : nullptr);

  SummaryFigures figures;
  movie->FillSummary(figures);
  figures.screen_colors = display_->ScreenColors();
  figures.display_blitter = display_->Description();
  summary_ = figures;
  return true;
}

}  // namespace orv::player
