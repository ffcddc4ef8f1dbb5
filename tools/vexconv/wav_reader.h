// PCM WAV files: a "RIFF" file of form "WAVE" with a "fmt " chunk (format 1, or the
// extensible format 0xFFFE naming PCM) and a "data" chunk. Only what a movie track
// can hold is taken: 8 or 16 bits, one or two channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvutil/output/sound_chunk_format.h"

namespace vexconv {

struct WavSound {
  orv::media::SoundFormat format;
  std::vector<uint8_t> pcm;  // whole sample frames as the file holds them
};

// False with a one-line `error` naming the file when it cannot be read, is not a WAV
// file, or holds sound of another kind. A data chunk that claims more than the file
// holds gives what is there.
bool ReadWav(const std::string &name, WavSound &sound, std::string &error);

}  // namespace vexconv
