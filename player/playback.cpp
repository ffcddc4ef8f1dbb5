#include "player/playback.h"

#include <SDL.h>

#include <algorithm>

#include "player/key_codes.h"
#include "player/messages.h"
#include "player/movie_source.h"
#include "player/player_texts.h"
#include "platform/clock.h"
#include "vexor.h"

namespace orv::player {
namespace {

// The sound-only display: a one-line progress bar in palette index 9.
constexpr int kSoundOnlyWidth = 160;
constexpr int kSoundOnlyHeight = 1;
constexpr uint8_t kProgressIndex = 9;
constexpr uint8_t kProgressColour[3] = {166, 202, 240};

constexpr int kMaxSleepMillis = 10;
constexpr int kWaitCredit = 1;       // balance added when the decoder says wait
constexpr int kIdleCredit = 5;       // ... when paused or without the focus
constexpr int kLowestBalance = -100;

DisplayType RequestedType(uint32_t window_flags) {
  uint32_t v = window_flags & window_flag::kDisplayTypeMask;
  if (v <= window_flag::kDisplayTypeBase || v > window_flag::kDisplayTypeBase + 4) return DisplayType::kAutomatic;
  switch (v - window_flag::kDisplayTypeBase) {
    case 1: return DisplayType::kFullScreen320x240;
    // Without /B the direct-video-memory type was asked for; there is no such memory
    // here, and the full-screen 320x200 display shows the same picture.
    case 2: return DisplayType::kFullScreen320x200;
    case 3: return DisplayType::kStandardDibs;
    default: return DisplayType::kDibSection;
  }
}

// Any switch value is taken; a size beyond what a display can be is held just past
// that limit, so that the display refuses it rather than the product overflowing.
int Stretched(int32_t setting, int movie, int screen) {
  if (setting == 0) return movie;
  if (setting == -1) return screen;
  const int64_t size = setting < 0 ? int64_t{movie} * -int64_t{setting} : setting;
  return static_cast<int>(std::min<int64_t>(size, kMaxOutputSide + 1));
}

}  // namespace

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
  const bool several = movies_.size() > 1;
  bool quit = false;
  for (size_t i = 0; i < movies_.size() && !quit; ++i) {
    MovieEnd end = MovieEnd::kFinished;
    if (!PlayMovie(movies_[i], end)) break;
    quit = end == MovieEnd::kQuit || end == MovieEnd::kTerminate;
    terminated_ = end == MovieEnd::kTerminate;
    if (several && i + 1 == movies_.size() && !quit) {
      if (CountDownLoop(loops_left_)) i = static_cast<size_t>(-1);  // the list again from its start
    }
  }
  if (closing_ && movie_opened_ && !closing_played_ && !display_failed_ && !terminated_) PlayClosingMovie();
  display_.reset();
  window_.LeaveDisplayMode();
  sound_.reset();
  if (settings_.show_summary && summary_ && summary_->summary.FramesPlayed > 0)
    ShowInformation(kSummaryTitle, SummaryText(*summary_));
}

bool Playback::PlayMovie(const MovieName &name, MovieEnd &end) {
  std::unique_ptr<MovieSource> movie = OpenMovieSource(name, settings_);
  if (!movie) {
    ShowError(kOpenErrorPrefix, DisplayName(name), kOpenErrorSuffix);
    // A damaged compressed-video movie is passed over; the list goes on.
    end = MovieEnd::kNext;
    return IsCompressedVideo(name);
  }
  // A single movie plays its rounds without a break; in a list each play is one.
  movie->SetRounds(movies_.size() == 1 && loops_left_ > 0 ? loops_left_ : movies_.size() == 1 ? kEndless : 1);
  movie_opened_ = true;
  // A display resolution asked for: the screen takes that mode for the playback, or
  // stays as it is where the display has no such mode.
  if (const auto size = DisplayResolutionSize(settings_.display_resolution)) window_.EnterDisplayMode(*size);
  if (observer_.movie_opened) observer_.movie_opened(name);
  if (!PrepareDisplay(*movie)) {
    display_failed_ = true;
    ShowError(kGraphicsBufferError);
    return false;
  }
  AttachBuffer(*movie);
  paused_ = step_ = false;
  sound_on_ = true;
  off_for_focus_ = false;
  end = PlayFrames(*movie);

  SummaryFigures figures;
  movie->FillSummary(figures);
  figures.screen_colors = display_->ScreenColors();
  figures.display_blitter = display_->Description();
  summary_ = figures;
  return true;
}

Extent Playback::OutputSize(int movie_width, int movie_height) const {
  const Extent screen = window_.ScreenSize().value_or(Extent{movie_width, movie_height});
  const int screen_w = screen.width, screen_h = screen.height;
  return {Stretched(settings_.stretch_width, movie_width, screen_w),
          Stretched(settings_.stretch_height, movie_height, screen_h)};
}

DisplayRequest Playback::RequestFor(int width, int height, bool true_colour) const {
  DisplayRequest r;
  r.true_colour = true_colour;
  r.type = RequestedType(settings_.window_flags);
  r.no_direct_draw = (settings_.window_flags & window_flag::kNoDirectDraw) == window_flag::kNoDirectDraw;
  r.smoothing = (settings_.window_flags & window_flag::kSmoothing) != 0;
  r.interlaced = (settings_.window_flags & window_flag::kInterlacedDoubling) != 0;
  r.allow_simd = !settings_.no_mmx;
  r.movie_width = width;
  r.movie_height = height;
  Extent out = OutputSize(width, height);
  r.output_width = out.width;
  r.output_height = out.height;
  if (const auto &screen = window_.display_mode()) {
    // The window is the whole screen of the mode: the picture goes where the window
    // would have gone (centred unless /X, /Y say otherwise).
    const Point place = ClientPosition(settings_.x, settings_.y, *screen, out, {0, 0});
    r.origin_x = place.x;
    r.origin_y = place.y;
  }
  return r;
}

bool Playback::PrepareDisplay(const MovieSource &movie) {
  int width = settings_.sound_only ? kSoundOnlyWidth : movie.width();
  int height = settings_.sound_only ? kSoundOnlyHeight : movie.height();
  DisplayRequest request = RequestFor(width, height, !settings_.sound_only && movie.true_colour());
  if (display_ && display_->Fits(width, height) && display_->true_colour() == request.true_colour &&
      display_->output_width() == request.output_width &&
      display_->output_height() == request.output_height) {
    if (!(settings_.window_flags & window_flag::kKeepBuffer)) display_->Clear(0);
    return true;
  }
  display_.reset();
  if (std::max(request.output_width, request.output_height) > kMaxOutputSide) return false;
  window_.Present({request.output_width, request.output_height});
  display_ = Display::Create(window_.sdl_window(), request);
  if (!display_) return false;
  if (settings_.sound_only) {
    uint8_t rgb[768] = {};
    std::copy(std::begin(kProgressColour), std::end(kProgressColour), rgb + 3 * kProgressIndex);
    display_->SetPalette(rgb);
  }
  return true;
}

Playback::MovieEnd Playback::PlayFrames(MovieSource &movie) {
  const uint32_t last = movie.frame_count() ? movie.frame_count() - 1 : 0;
  for (;;) {
    const uint8_t *palette = movie.ChangedPalette();
    if (palette && !settings_.sound_only) display_->SetPalette(palette);
    if (settings_.differences_only && !settings_.sound_only) {
      display_->Clear(0);
      display_->Repaint();
    }
    movie.DecodeFrame();
    ShowFrame(movie);
    if (settings_.frame_counter)
      window_.SetCaption(std::string(kFrameCaptionPrefix) + std::to_string(movie.current_frame() + 1));

    bool finished = false;
    if (movie.current_frame() != last) {
      movie.Advance();
    } else if (movies_.size() == 1) {
      if (CountDownLoop(loops_left_)) {
        movie.Advance();
      } else {
        finished = true;
      }
    } else {
      finished = true;
    }
    MovieEnd end = Wait(movie);
    if (end != MovieEnd::kFinished) return end;
    if (finished) return MovieEnd::kFinished;
  }
}

void Playback::ShowFrame(MovieSource &movie) {
  if (settings_.sound_only) {
    DrawProgressBar(movie);
  } else {
    movie.CopyToDisplay(*display_);
    display_->Show();
  }
  if (observer_.frame_shown) observer_.frame_shown(movie);
}

void Playback::DrawProgressBar(const MovieSource &movie) {
  uint32_t frames = std::max<uint32_t>(movie.frame_count(), 1);
  int width = display_->width();
  int lit = static_cast<uint8_t>(uint64_t{movie.current_frame()} * static_cast<uint32_t>(width) / frames + 1);
  uint8_t *line = display_->bits();
  for (int x = 0; x < width; ++x) line[x] = x < lit ? kProgressIndex : 0;
  display_->Repaint();
}

Playback::MovieEnd Playback::HandleKey(uint8_t code, MovieSource &movie) {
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

Playback::MovieEnd Playback::Wait(MovieSource &movie) {
  for (;;) {
    if (ClosingMovieClicked()) return MovieEnd::kNext;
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
      sleep_balance_ = std::max(sleep_balance_ - slept, kLowestBalance);
    }
    if (ClosingMovieTimeUp()) return MovieEnd::kNext;
    if (!(wait || !focused || (paused_ && !step_))) break;
  }
  step_ = false;
  return MovieEnd::kFinished;
}

void Playback::FollowFocus(MovieSource &movie, bool focused) {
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
