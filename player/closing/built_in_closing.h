// The player's own closing movie: the image made when the player was built, the web
// address the build was configured with, and the system's launcher for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "player/closing/closing_movie.h"

namespace orv::player {

// The movie file image embedded at build time.
std::span<const uint8_t> BuiltInClosingImage();
// The web address of the build setting ORV_CLOSING_ADDRESS.
std::string_view BuiltInClosingAddress();

ClosingMovie BuiltInClosingMovie();

}  // namespace orv::player
