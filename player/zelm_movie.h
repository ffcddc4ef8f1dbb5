// A compressed-video movie for the playback loop: the reader decodes each frame's
// planes, the kit's conversion turns them into the display's 32-bit buffer, and the
// frames keep to the sound of the movie (zelm_sound.*) or, without sound, to the
// clock. Every frame is decoded, since the next is coded against it; a late frame
// skips only its conversion and copy.
#pragma once

#include <cstdint>
#include <memory>

#include "player/movie_file.h"
#include "player/movie_source.h"

namespace orv::player {

// Whether these first bytes start a compressed-video movie.
bool IsZelmMagic(const std::array<char, 4> &magic);

// Null when the movie cannot be opened. The sound plays through `sound` (see
// OpenMovieSource).
std::unique_ptr<MovieSource> OpenZelmMovie(const MovieFile &file, const Settings &settings,
                                           vexor::SoundBackEnd *sound);

// Alpha over black: every colour scaled by the pixel's fourth byte, which becomes 0.
void BlendOverBlack(uint32_t *pixels, size_t count);

}  // namespace orv::player
