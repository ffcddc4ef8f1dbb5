// A palette-video movie for the playback loop: the decoder paces, decodes into the
// display's buffer and names the rectangles that changed.
#pragma once

#include <memory>
#include <span>

#include "player/movie_file.h"
#include "player/movie_source.h"

namespace orv::player {

std::unique_ptr<MovieSource> OpenVexMovie(const MovieFile &file, const Settings &settings,
                                          vexor::SoundBackEnd *sound);
std::unique_ptr<MovieSource> OpenVexImage(std::span<const uint8_t> image, const Settings &settings,
                                          vexor::SoundBackEnd *sound);

}  // namespace orv::player
