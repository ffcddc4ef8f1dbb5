// A sound file as the source of one new track: the kit's sound reader delivers it as
// 16-bit PCM at the file's own rate and channels (or what the sound switches ask).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvutil.h"
#include "zelmmake.h"

namespace zelmmix {

class SoundSource {
 public:
  // Null with a one-line `error` when the file cannot be read as sound.
  static std::unique_ptr<SoundSource> Open(const std::string &name, const std::string &switches,
                                           std::string &error);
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

}  // namespace zelmmix
