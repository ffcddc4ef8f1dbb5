// The default sound back end: each track's device is fed by queueing blocks of ring
// bytes, two blocks at a time, from the decoder's service calls; the played position
// comes from when each block started and how many bytes it carries.
#pragma once

#include <cstdint>
#include <vector>

#include "player/sound/audio_port.h"
#include "vex/decoder/sound_backend.h"

namespace orv::player::sound {

class QueueBackEnd final : public vexor::SoundBackEnd {
 public:
  explicit QueueBackEnd(AudioPort &port) : port_(port) {}
  bool Open(vexor::SoundTrack &track, uint32_t open_flags) override;
  uint64_t PlayedPosition(vexor::SoundTrack &track) override;
  void Reset(vexor::SoundTrack &track) override;
  void Close(vexor::SoundTrack &track) override;
  void Service() override;
  void Pause(vexor::SoundTrack &track) override;
  bool Resume(vexor::SoundTrack &track) override;

 private:
  struct State;
  static State &Of(vexor::SoundTrack &t);
  bool OpenDevice(vexor::SoundTrack &track, State &s);
  void Feed(vexor::SoundTrack &track, State &s, uint64_t now);

  AudioPort &port_;
  std::vector<vexor::SoundTrack *> tracks_;
};

}  // namespace orv::player::sound
