/*
 * Builds the chosen back end on the port. The back end keeps only a reference, so port_ is
 * declared before back_end_ and outlives it.
 */
#include "player/sound/sound_output.h"

#include "player/sound/callback_back_end.h"
#include "player/sound/queue_back_end.h"

namespace orv::player::sound {

SoundOutput::SoundOutput(bool direct_sound, std::unique_ptr<AudioPort> port) : port_(std::move(port)) {
  if (direct_sound) {
    back_end_ = std::make_unique<CallbackBackEnd>(*port_);
  } else {
    back_end_ = std::make_unique<QueueBackEnd>(*port_);
  }
}

}  // namespace orv::player::sound
