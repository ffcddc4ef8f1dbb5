// The player's list: every movie in turn through the movie loop (movie_loop.*), the
// list played again as the loop count says, then the closing movie
// (closing_playback.*) and, with /S, the summary of the last movie played.
// Palette-video and compressed-video movies play alike.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "player/closing/closing_movie.h"
#include "player/display/display.h"
#include "player/file_list.h"
#include "player/movie_loop.h"
#include "player/player_window.h"
#include "player/settings.h"
#include "player/sound/sound_output.h"
#include "player/summary.h"

namespace orv::player {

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
  // False when the list stops here.
  bool PlayMovie(const MovieName &name, MovieEnd &end);

  const Settings settings_;
  const std::vector<MovieName> movies_;
  PlayerWindow &window_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<sound::SoundOutput> sound_;
  PlaybackObserver observer_;
  std::optional<SummaryFigures> summary_;
  int32_t loops_left_;
  int sleep_balance_ = 0;
  bool movie_opened_ = false;
  bool display_failed_ = false;  // no closing movie after "Error opening graphics buffer."
  bool terminated_ = false;
  std::optional<ClosingMovie> closing_;
};

}  // namespace orv::player
