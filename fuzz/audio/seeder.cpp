// Writes seed inputs for the frame fuzzer: for each stream, a stream byte and a few
// frames that our encoder made from a tone with some noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/audio/streams.h"
#include "taudio.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  uint32_t noise = 1;
  for (size_t which = 0; which < kFuzzStreams.size(); ++which) {
    const FuzzStream s = kFuzzStreams[which];
    // Each level gets a fresh encoder and its own file, so six streams give twelve seeds.
    for (uint32_t level : {0u, 5u}) {
      // The target takes this byte modulo the table's size, so an index below six selects the same
      // stream again.
      std::vector<uint8_t> seed{static_cast<uint8_t>(which)};
      TAEncoder *e = TAEncOpen(s.rate, s.channels);
      if (!e) return 1;
      for (int frame = 0; frame < 3; ++frame) {
        void *where = nullptr;
        uint32_t capacity = 0;
        TAEncGetInput(e, &where, &capacity);
        // The capacity is in bytes, hence half as many 16-bit samples.
        std::vector<int16_t> samples(capacity / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
          // Unsigned wrap-around is intended, and the fixed start of 1 makes every run write the
          // same seeds.
          noise = noise * 1103515245u + 12345u;
          const double tone = 8000 * std::sin(0.05 * static_cast<double>(i + 900 * frame));
          // The shift leaves 0 to 4095, so the noise spans -2048 to 2047 and, with a tone of at
          // most 8000 either way, fits in 16 bits.
          samples[i] = static_cast<int16_t>(tone + static_cast<double>(noise >> 20) - 2048);
        }
        std::memcpy(where, samples.data(), capacity);
        uint32_t length = 0;
        const auto *coded = static_cast<const uint8_t *>(TAEncFrame(e, level, capacity, &length, nullptr));
        seed.insert(seed.end(), coded, coded + length);
      }
      TAEncClose(e);
      const std::string name = std::string(argv[1]) + "/stream" + std::to_string(which) + "_level" +
                               std::to_string(level);
      std::FILE *f = std::fopen(name.c_str(), "wb");
      if (!f) return 1;
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
