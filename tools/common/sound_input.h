// Sound through the kit's sound reader, opened as its slash switches say; and a sound
// input as the source of one compressed-video track.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvutil.h"
#include "zelmmake.h"

namespace frontend {

// The sound reader's open arguments.
struct SoundRequest {
  uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
  int32_t start = 0, end = 0;  // milliseconds, or -n: video frame n
};

// False when the text holds something the sound reader does not take (the switches it
// does take are in `request` either way).
bool ParseSoundSwitches(const std::string &switches, SoundRequest &request);
SoundRequest ParseSoundSwitches(const std::string &switches);
// A frame range of the pictures (first from 1, 0: not given) takes the sound of those
// frames unless the switches chose a start or an end.
void FollowFrameRange(SoundRequest &request, uint32_t first, uint32_t count);
SFile *OpenSound(const std::string &name, const SoundRequest &request, ORVMessageFn messages);

// A sound input delivered as 16-bit PCM at its own rate and channels (or what the
// request asks) to the encoder library's sample callback.
class SoundSource {
 public:
  // Null with a one-line `error` naming the file when it cannot be read as sound.
  static std::unique_ptr<SoundSource> Open(const std::string &name, const SoundRequest &request, std::string &error);
  explicit SoundSource(SFile *file) : file_(file) {}  // takes the file
  ~SoundSource() { SFileClose(file_); }
  SoundSource(const SoundSource &) = delete;
  SoundSource &operator=(const SoundSource &) = delete;

  // The descriptor of a track with this sound.
  ZelmTrackDesc Descriptor(uint32_t id, uint32_t level);

 private:
  static uint32_t Samples(void *owner, void *user, void *buffer, uint32_t bytes);

  SFile *file_;
};

}  // namespace frontend
