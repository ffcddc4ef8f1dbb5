// A plain PCM WAV file written in one pass: the header is rewritten with the data's
// length when the file is finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace orvconv {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter &) = delete;
  WavWriter &operator=(const WavWriter &) = delete;

  bool Open(const std::string &path, uint32_t rate, uint32_t channels, uint32_t bits);
  bool Write(std::span<const uint8_t> pcm);
  // Completes the header and closes; false when anything could not be written.
  bool Finish();

 private:
  std::FILE *file_ = nullptr;
  uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace orvconv
