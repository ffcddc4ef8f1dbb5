// vexconv's sound tracks: each --audio input opened by the kit's sound reader with its
// sound switches, and coded by the compressed sound writer frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexconv/command_line.h"
#include "vex/encoder/sound_track.h"

namespace vexconv {

// One track per --audio input, in order. False with a one-line `error` naming the
// input when one cannot be read or coded.
bool OpenSoundTracks(const Settings &settings, uint32_t frame_count,
                     std::vector<std::unique_ptr<vexenc::SoundTrack>> &tracks, std::string &error);

}  // namespace vexconv
