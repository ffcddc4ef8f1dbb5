// The player's sound output: SDL devices behind the back end the settings ask for
// (queueing by default, the callback device with /Z). Each movie the player opens is
// handed this back end; nothing is installed program-wide.
#pragma once

#include <memory>

#include "player/sound/audio_port.h"
#include "vex/decoder/sound_backend.h"

namespace orv::player::sound {

class SoundOutput {
 public:
  explicit SoundOutput(bool direct_sound, std::unique_ptr<AudioPort> port = MakeSdlAudioPort());
  ~SoundOutput() = default;
  SoundOutput(const SoundOutput &) = delete;
  SoundOutput &operator=(const SoundOutput &) = delete;

  vexor::SoundBackEnd *back_end() const { return back_end_.get(); }

 private:
  std::unique_ptr<AudioPort> port_;
  std::unique_ptr<vexor::SoundBackEnd> back_end_;
};

}  // namespace orv::player::sound
