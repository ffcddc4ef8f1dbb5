// A movie's sound track made from sound held in memory: the sound is written as a WAV
// file and read back through the sound reader and the compressed sound writer, the
// way vexconv makes its tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "sound_reader.h"
#include "support/media.h"
#include "vex/encoder/sound_track.h"

namespace encsound::testing {

inline std::unique_ptr<vexenc::SoundTrack> TrackFromPcm(const orv::media::SoundFormat &format,
                                                        orv::media::SoundCoding coding, uint32_t quality,
                                                        const std::vector<uint8_t> &pcm, int32_t frame_rate,
                                                        uint32_t frame_count, std::string &error) {
  const std::string path = orv::test::TempDir() + "/track.wav";
  WriteFile(path, MakeWav(pcm, format.rate, format.channels, format.bits));
  SFile *input = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!input) {
    error = "the sound reader refused " + path;
    return nullptr;
  }
  return vexenc::SoundTrack::FromInput(input, coding, quality, frame_rate, frame_count, error);
}

}  // namespace encsound::testing
