// Seeds for the sound reader: small WAV files of each layout, a headerless one, and
// the sound of a compressed-video movie, an AVI file and a QuickTime movie.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil/formats/avi/mini_avi.h"
#include "orvutil/formats/quicktime/mini_mov.h"
#include "sample_movies.h"

namespace {

// The four control bytes the target reads first: a named input, 22050 Hz 16-bit mono,
// the whole range, no headerless format.
std::vector<uint8_t> Controlled(const std::vector<uint8_t> &file) {
  std::vector<uint8_t> seed{0, 0x0B, 0, 0};
  seed.insert(seed.end(), file.begin(), file.end());
  return seed;
}

// The i / 7 term keeps the pattern from simply repeating every 256 bytes; sample 7 is 203 + 1 =
// 204.
std::vector<uint8_t> Samples(size_t count) {
  std::vector<uint8_t> s(count);
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<uint8_t>(i * 29 + i / 7);
  return s;
}

std::vector<uint8_t> AviSound() {
  // Mono 16-bit sound at 8000 Hz has 2-byte blocks and 16000 bytes a second, so the 800 bytes
  // below are 400 blocks. They are split into chunks of 300 and 500 bytes, both whole numbers of
  // blocks.
  orv::test::MiniStream stream{"auds", "\0\0\0\0", orv::test::WaveFormat(1, 1, 8000, 16), 2, 16000, 400};
  const auto s = Samples(800);
  return orv::test::BuildAvi({stream}, {{0, "wb", {s.begin(), s.begin() + 300}}, {0, "wb", {s.begin() + 300, s.end()}}},
                             orv::test::MiniIndex::kRelative, 8, 8)
      .bytes;
}

std::vector<uint8_t> QuickTimeSound() {
  // Stereo 16-bit frames take 4 bytes, so the two samples hold 100 and 60 frames.
  orv::test::MiniTrack sound{"soun", orv::test::SoundEntry("twos", 2, 16, 4000), {Samples(400), Samples(240)}};
  sound.time_scale = 4000;
  sound.frame_bytes = 4;
  return orv::test::BuildMov(1000, 40, {sound}).bytes;
}

std::vector<uint8_t> ZelmSound() {
  zelm::testing::MovieSpec spec;
  spec.width = spec.height = 8;
  return zelm::testing::MixedMovie(5, spec, 3, true);
}

// Appends the low bytes of x, lowest first; anything above the given count is dropped.
void Put(std::vector<uint8_t> &v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The result already starts with the control bytes, so it must not go through Controlled as well.
std::vector<uint8_t> Wave(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t frames) {
  std::vector<uint8_t> w{0, 0x0B, 0, 0, 'R', 'I', 'F', 'F'};  // control bytes first
  const uint32_t data = frames * channels * bits / 8;
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
  // header, then the samples. For 300 stereo 16-bit frames that is 36 + 1200 = 1236.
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
  // The headerless entry starts with its own control bytes: 1 selects raw PCM, 0x19 asks for 8000
  // Hz 16-bit stereo output, 0x22 gives start 200 and end 300, and 0x0E describes the input with
  // rate 22050 and low bits 2. Twelve sample bytes follow.
  const std::vector<std::vector<uint8_t>> seeds = {
      Wave(8000, 1, 8, 200), Wave(22050, 2, 16, 300), Wave(11025, 2, 8, 100), Wave(44100, 1, 16, 500),
      {1, 0x19, 0x22, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      Controlled(AviSound()), Controlled(QuickTimeSound()), Controlled(ZelmSound()),
  };
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(dir + "/seed" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char *>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
  }
  return 0;
}
