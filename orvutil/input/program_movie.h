// Movies inside self-playing players: the player's string area holds ":offset", the
// place in the program file where the appended movie starts. Any file may be such a
// program, whatever its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvutil.h"
#include "orvutil/input/sound_source.h"

namespace orv::input {

// The movie offset a program file's string area names; nothing when the file is not
// a packaged player (no area, no ":digits" in it, or an offset past the file).
std::optional<uint32_t> FindProgramMovie(const std::string &name);

// The sound of a palette-video movie at offset inside the file.
std::optional<OpenedSound> OpenProgramVexorSound(const std::string &name, uint32_t offset, uint32_t track,
                                                 ORVMessageFn callback, bool *refused);
// The sound of a compressed-video movie at offset inside the file.
std::optional<OpenedSound> OpenProgramZelmSound(const std::string &name, uint32_t offset, uint32_t track,
                                                ORVMessageFn callback, bool *refused);

}  // namespace orv::input
