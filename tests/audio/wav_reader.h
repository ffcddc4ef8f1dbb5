// Just enough of a RIFF WAVE reader for the codec's tests: 16-bit PCM only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taudio::test {

struct Wav {
  uint32_t rate = 0;
  uint32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

// False when the file is missing or not 16-bit PCM.
bool ReadWav(const std::string &path, Wav &out);

}  // namespace taudio::test
