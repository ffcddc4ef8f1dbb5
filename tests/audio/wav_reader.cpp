/*
 * Loads a file into memory and walks its RIFF chunks until it has read a format chunk and the
 * sample data after it. Other chunks are skipped, and so is a data chunk that comes before the
 * format.
 */
#include "wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace taudio::test {

namespace {

// Starts at the highest byte, so the bytes 34 12 give 0x1234.
uint32_t Le(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool ReadWav(const std::string &path, Wav &out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0)
    return false;
  bool have_format = false;
  size_t pos = 12;
  while (pos + 8 <= data.size()) {
    const uint32_t size = Le(&data[pos + 4], 4);
    const size_t body = pos + 8;
    // A size that runs past the end of the file is cut to what is there, so a truncated data chunk
    // still yields its samples.
    const size_t avail = std::min<size_t>(size, data.size() - body);
    if (std::memcmp(&data[pos], "fmt ", 4) == 0 && avail >= 16) {
      const uint32_t format = Le(&data[body], 2);
      out.channels = Le(&data[body + 2], 2);
      out.rate = Le(&data[body + 4], 4);
      const uint32_t bits = Le(&data[body + 14], 2);
      if ((format != 1 && format != 0xFFFE) || bits != 16) return false;
      have_format = true;
    } else if (std::memcmp(&data[pos], "data", 4) == 0 && have_format) {
      out.samples.resize(avail / 2);
      for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<int16_t>(Le(&data[body + 2 * i], 2));
      return true;
    }
    // Chunks start on even offsets: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    pos = body + size + (size & 1);
  }
  return false;
}

}  // namespace taudio::test
