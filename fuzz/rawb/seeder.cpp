// Writes seed raw frame files for the raw-frame fuzz target into the directory
// given: palettes, pixel records and repeated frames in a few sizes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTagPalette = 0;
constexpr uint32_t kTagPixels = 1;
constexpr uint32_t kTagRepeat = 2;

// Builds a file in memory: a 20-byte header, then records in the order the methods are called. The
// header's frame count is not checked against the records, so callers must keep them in step.
struct RawFile {
  std::vector<uint8_t> bytes;
  RawFile(uint32_t frames, uint32_t width, uint32_t height, int32_t rate) {
    bytes = {'R', 'A', 'W', 'B'};
    U32(frames);
    U32(width);
    U32(height);
    U32(static_cast<uint32_t>(rate));
  }
  // Low byte first, whatever the host's order: a rate of -66 is stored as BE FF FF FF.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Byte i is (i + 1) * seed modulo 256, so seed 3 starts 3, 6, 9.
  void Palette(uint32_t seed) {
    U32(kTagPalette);
    for (uint32_t i = 0; i < 768; ++i) bytes.push_back(static_cast<uint8_t>(i * seed + seed));
  }
  // The count must be width times height, as the record carries no length. Values come in runs of
  // three: seed 0 gives 0, 0, 0, 7, 7, 7.
  void Pixels(uint32_t count, uint32_t seed) {
    U32(kTagPixels);
    for (uint32_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>((i / 3 + seed) * 7));
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  auto save = [&](const RawFile &f) {
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".raw";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(f.bytes.data()),
                                                static_cast<std::streamsize>(f.bytes.size()));
  };
  RawFile one(1, 8, 4, -66);
  one.Palette(1);
  one.Pixels(32, 0);
  save(one);
  RawFile three(3, 16, 8, 6667);
  three.Palette(3);
  three.Pixels(128, 1);
  // The second frame is the tag alone, with no pixels after it; a new palette then precedes the
  // third.
  three.U32(kTagRepeat);
  three.Palette(5);
  three.Pixels(128, 2);
  save(three);
  // This one has no palette record at all.
  RawFile bare(2, 4, 4, 0);
  bare.Pixels(16, 4);
  bare.Pixels(16, 5);
  save(bare);
  return 0;
}
