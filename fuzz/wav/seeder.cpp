// Writes seed WAV files for the WAV fuzz target into the directory given: PCM in
// every layout a track can hold, the extensible header, chunks before the sound, an
// odd-sized chunk and a data chunk that claims more than the file holds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds five small WAV files in memory and writes each to the directory named on the command
// line. Format and Tone make the bodies of the format and sound chunks, Riff wraps a list of
// chunks in the outer header, and save numbers the results from seed0.wav in call order. Format
// and Tone must be given the same channels and bits, since nothing checks that header and samples
// agree.
struct Chunk {
  std::string id;
  std::vector<uint8_t> body;
  uint32_t claimed = 0;  // 0: the body's size
};

void Put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

std::vector<uint8_t> Format(uint32_t rate, uint32_t channels, uint32_t bits, bool extensible) {
  std::vector<uint8_t> f;
  Put16(f, extensible ? 0xFFFE : 1);
  Put16(f, channels);
  Put32(f, rate);
  // Bytes per second, then bytes per sample frame: 22050 Hz, 2 channels, 16 bits give 88200 and 4.
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  if (extensible) {
    // The 22 bytes that follow: 2 for valid bits, 4 for the speaker mask, 16 for the GUID.
    Put16(f, 22);
    Put16(f, bits);
    Put32(f, channels == 2 ? 3 : 4);
    Put16(f, 1);  // the PCM sub-format GUID
    static constexpr uint8_t kGuidRest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), std::begin(kGuidRest), std::end(kGuidRest));
  }
  return f;
}

std::vector<uint8_t> Tone(uint32_t frames, uint32_t channels, uint32_t bits) {
  std::vector<uint8_t> pcm;
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      // The second channel runs at twice the frequency, so swapped channels would show.
      const double v = std::sin(i * 0.05 * (c + 1));
      if (bits == 8) {
        // 8-bit WAV samples are unsigned around 128, so these stay within 28 to 228.
        pcm.push_back(static_cast<uint8_t>(128 + v * 100));
      } else {
        Put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(v * 20000)));
      }
    }
  }
  return pcm;
}

std::vector<uint8_t> Riff(const std::vector<Chunk> &chunks) {
  std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
  for (const Chunk &c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    // Only this size field takes the claim; the body and the RIFF size keep their real lengths.
    Put32(body, c.claimed ? c.claimed : static_cast<uint32_t>(c.body.size()));
    body.insert(body.end(), c.body.begin(), c.body.end());
    // Chunks start on even offsets; the pad byte is left out of the chunk's own size but counts in
    // the RIFF size.
    if (c.body.size() & 1) body.push_back(0);
  }
  std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
  Put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  auto save = [&](const std::vector<uint8_t> &bytes) {
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".wav";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  save(Riff({{"fmt ", Format(8000, 1, 8, false)}, {"data", Tone(200, 1, 8)}}));
  save(Riff({{"fmt ", Format(22050, 2, 16, false)}, {"data", Tone(150, 2, 16)}}));
  save(Riff({{"fmt ", Format(44100, 2, 16, true)}, {"data", Tone(100, 2, 16)}}));
  save(Riff({{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fmt ", Format(11025, 1, 16, false)}, {"data", Tone(99, 1, 16)}}));
  // The data holds 51 * 2 = 102 bytes but claims 100000, while the RIFF size says 138.
  save(Riff({{"fmt ", Format(8000, 2, 8, false)}, {"data", Tone(51, 2, 8), 100000}}));
  return 0;
}
