// Writes seed movies for the QuickTime fuzz target into the directory given.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil/formats/quicktime/mini_mov.h"
#include "orvutil/formats/avi/jpeg_codec.h"

using namespace orv::test;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  auto save = [&](const char *name, const MiniMov &m) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
  };
  std::vector<uint32_t> pixels(16 * 8);
  // The multiplier gives each colour byte its own step (3, 5 and 7), so pixel 2 is 0x060A0E; later
  // pixels carry between bytes.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x030507);
  orv::formats::JpegEncoder encoder;
  const auto jpeg = encoder.Encode(pixels.data(), 16, 8, 80);
  // Both samples hold the same JPEG, so the track has two frames from one encoding.
  MiniTrack mjpa{"vide", VideoEntry("mjpa", 16, 8, 24), {{jpeg.begin(), jpeg.end()}, {jpeg.begin(), jpeg.end()}}};
  // Two 16-bit channels make 4-byte frames, so the samples hold 100 and 10 frames; frame_bytes
  // below must agree.
  MiniTrack twos{"soun", SoundEntry("twos", 2, 16, 8000), {std::vector<uint8_t>(400, 1), std::vector<uint8_t>(40, 2)}};
  twos.time_scale = 8000;
  twos.frame_bytes = 4;
  save("mjpa.mov", BuildMov(600, 80, {mjpa, twos}));
  // A 4 by 2 picture at 8 bits needs exactly these 8 bytes.
  MiniTrack raw8{"vide", VideoEntry("raw ", 4, 2, 8, {0xFF0000, 0x00FF00, 0x0000FF}), {std::vector<uint8_t>(8, 1)}};
  raw8.co64 = true;
  // One 24-bit channel takes 3 bytes a frame, so 30 bytes are 10 frames.
  MiniTrack lpcm{"soun", SoundEntry("lpcm", 1, 24, 48000, 4), {std::vector<uint8_t>(30, 3)}};
  lpcm.time_scale = 48000;
  lpcm.frame_bytes = 3;
  lpcm.sound_sizes_are_bytes = true;
  save("raw8.mov", BuildMov(600, 40, {raw8, lpcm}));
  // Four 16-bit pixels fill 8 bytes; each is 0x4242 in either byte order.
  MiniTrack raw16{"vide", VideoEntry("raw ", 2, 2, 16), {std::vector<uint8_t>(8, 0x42)}};
  save("raw16.mov", BuildMov(600, 40, {raw16}));
  return 0;
}
