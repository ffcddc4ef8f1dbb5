// Seeds for the sound reader: small WAV files of each layout and a headerless one.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(std::vector<uint8_t> &v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::vector<uint8_t> Wave(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t frames) {
  std::vector<uint8_t> w{0, 0x0B, 0, 0, 'R', 'I', 'F', 'F'};  // control bytes first
  const uint32_t data = frames * channels * bits / 8;
  Put(w, 36 + data, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(w, 16, 4);
  Put(w, 1, 2);
  Put(w, channels, 2);
  Put(w, rate, 4);
  Put(w, rate * channels * bits / 8, 4);
  Put(w, channels * bits / 8, 2);
  Put(w, bits, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put(w, data, 4);
  for (uint32_t i = 0; i < data; ++i) w.push_back(static_cast<uint8_t>(i * 37));
  return w;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  const std::vector<std::vector<uint8_t>> seeds = {
      Wave(8000, 1, 8, 200), Wave(22050, 2, 16, 300), Wave(11025, 2, 8, 100), Wave(44100, 1, 16, 500),
      {1, 0x19, 0x22, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(dir + "/seed" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char *>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
  }
  return 0;
}
