// The sound back end chosen with /Z: each track's device pulls from a half-second
// buffer of our own, which service passes (a 75 ms timer and the decoder's calls)
// refill from the ring once a quarter of it is free. Only the outermost service pass
// runs; the played position is interpolated between the device's pulls and never
// goes back.
#pragma once

#include <cstdint>
#include <vector>

#include "player/sound/audio_port.h"
#include "player/sound/service_guard.h"
#include "vex/decoder/sound_backend.h"

namespace orv::player::sound {

class CallbackBackEnd final : public vexor::SoundBackEnd {
 public:
  explicit CallbackBackEnd(AudioPort &port) : port_(port) {}
  ~CallbackBackEnd() override;
  bool Open(vexor::SoundTrack &track, uint32_t open_flags) override;
  uint64_t PlayedPosition(vexor::SoundTrack &track) override;
  void Reset(vexor::SoundTrack &track) override;
  void Close(vexor::SoundTrack &track) override;
  void Service() override;
  void Pause(vexor::SoundTrack &track) override;
  bool Resume(vexor::SoundTrack &track) override;

  // Service passes that found another pass running (for tests).
  uint64_t guarded_passes() const { return guarded_passes_; }

 private:
  struct State;
  static State &Of(vexor::SoundTrack &t);
  void ServiceTracks(uint64_t now);
  void Refill(vexor::SoundTrack &track, State &s);

  AudioPort &port_;
  ServiceGuard guard_;
  std::vector<vexor::SoundTrack *> tracks_;
  uint64_t last_pass_ = 0;
  uint32_t buffers_created_ = 0;
  bool timer_running_ = false;
  std::atomic<uint64_t> guarded_passes_{0};
};

}  // namespace orv::player::sound
