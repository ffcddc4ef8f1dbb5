// The playback loop: every movie of the list in turn, frame by frame, paced by the
// movie (its sound or the clock), with the keys, the focus, looping and the summary.
// Palette-video and compressed-video movies play through the same loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/closing/closing_movie.h"
#include "player/display/display.h"
#include "player/file_list.h"
#include "player/movie_source.h"
#include "player/player_window.h"
#include "player/settings.h"
#include "player/sound/sound_output.h"
#include "player/summary.h"

namespace orv::player {

// What the loop did, for whoever watches (tests, a host).
struct PlaybackObserver {
  std::function<void(const MovieName &)> movie_opened;
  std::function<void(const MovieSource &)> frame_shown;
  std::function<void()> closing_movie_opened;
};

class Playback {
 public:
  Playback(const Settings &settings, std::vector<MovieName> movies, PlayerWindow &window);
  ~Playback();
  Playback(const Playback &) = delete;
  Playback &operator=(const Playback &) = delete;

  void set_observer(PlaybackObserver observer) { observer_ = std::move(observer); }
  // The movie shown once after the list when at least one movie was opened; none
  // unless set.
  void set_closing_movie(ClosingMovie closing) { closing_ = std::move(closing); }

  // Plays the list; with /S shows the summary at the end.
  void Run();

  // The figures of the last movie played, when one was.
  const std::optional<SummaryFigures> &summary() const { return summary_; }

 private:
  // kTerminate: a terminal signal; the list ends without the closing movie.
  enum class MovieEnd { kFinished, kNext, kQuit, kTerminate };

  // False when the list stops here.
  bool PlayMovie(const MovieName &name, MovieEnd &end);
  bool PrepareDisplay(const MovieSource &movie);
  Extent OutputSize(int movie_width, int movie_height) const;
  DisplayRequest RequestFor(int width, int height, bool true_colour) const;
  MovieEnd PlayFrames(MovieSource &movie);
  // The closing movie (playback_closing.cpp).
  void PlayClosingMovie();
  void PrepareClosingMovie();
  void AttachBuffer(MovieSource &movie);
  // In the wait loop: true when the closing movie is to end now.
  bool ClosingMovieClicked();
  bool ClosingMovieTimeUp() const;
  void ShowFrame(MovieSource &movie);
  void DrawProgressBar(const MovieSource &movie);
  // The wait loop after a frame; kFinished means go on with the next frame.
  MovieEnd Wait(MovieSource &movie);
  MovieEnd HandleKey(uint8_t code, MovieSource &movie);
  // Sound off while the window has no focus, back on when it returns.
  void FollowFocus(MovieSource &movie, bool focused);

  Settings settings_;
  std::vector<MovieName> movies_;
  PlayerWindow &window_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<sound::SoundOutput> sound_;
  PlaybackObserver observer_;
  std::optional<SummaryFigures> summary_;
  int32_t loops_left_;
  bool paused_ = false;
  bool sound_on_ = true;          // the movie's sound plays
  bool off_for_focus_ = false;    // sound was switched off because the focus went
  bool step_ = false;
  int sleep_balance_ = 0;
  bool movie_opened_ = false;
  bool display_failed_ = false;  // no closing movie after "Error opening graphics buffer."
  bool terminated_ = false;
  std::optional<ClosingMovie> closing_;
  bool closing_played_ = false;
  bool in_closing_ = false;      // the closing movie is playing
  uint32_t clicks_seen_ = 0;     // the left clicks counted when it started
  uint64_t closing_deadline_ns_ = 0;
};

}  // namespace orv::player
