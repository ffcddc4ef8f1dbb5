// The display buffer a movie plays into: made for the movie's size with the settings'
// display type, stretching and position, or the one from the movie before kept when
// it fits.
#pragma once

#include <memory>

#include "player/display/display.h"
#include "player/movie_source.h"
#include "player/player_window.h"
#include "player/settings.h"

namespace orv::player {

// The sound-only display: a one-line progress bar in palette index 9.
inline constexpr int kSoundOnlyWidth = 160;
inline constexpr int kSoundOnlyHeight = 1;
inline constexpr uint8_t kProgressIndex = 9;

// Makes `display` ready for the movie's picture (or, playing sound only, for the
// progress bar); false when no display can be made.
bool PrepareDisplay(const Settings &settings, PlayerWindow &window, std::unique_ptr<Display> &display,
                    const MovieSource &movie);

}  // namespace orv::player
