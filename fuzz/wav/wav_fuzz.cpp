// Any bytes as a WAV file for the movie converter's sound input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/memory_file.h"
#include "vexconv/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orv::fuzz::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  vexconv::WavSound sound;
  std::string error;
  if (!vexconv::ReadWav(file.name(), sound, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  // What is read is whole sample frames of a format a track can hold, from the file.
  const auto &f = sound.format;
  const size_t frame = f.channels * f.bits / 8;
  if (frame == 0 || sound.pcm.size() % frame != 0 || sound.pcm.size() > size) std::abort();
  return 0;
}
