// Writes seed files for the still-picture fuzzer: a codec byte (0 BMP, 1 TGA, 2 PCX),
// then a small picture in that format from the test-side writers.
#include <cstdio>
#include <string>
#include <vector>

#include "still_writers.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  using namespace orv::test;
  // A width of 13 leaves rows that end off a boundary: at 4 bits a row needs 6.5 bytes, which BMP
  // pads to 8.
  const Picture indexed = IndexedPicture(13, 7, 16), colour = TrueColourPicture(13, 7, 4);
  std::vector<std::vector<uint8_t>> seeds;
  // The codec byte goes in front of the finished file. It must match the order of the target's
  // kind table, which takes it modulo 3.
  auto add = [&](uint8_t codec, std::vector<uint8_t> file) {
    file.insert(file.begin(), codec);
    seeds.push_back(std::move(file));
  };
  add(0, WriteBmp(indexed, 4, true, false));
  add(0, WriteBmp(indexed, 8, true, false));
  add(0, WriteBmp(indexed, 1, false, true));
  add(0, WriteBmp(colour, 16, false, false));
  add(0, WriteBmp(colour, 32, false, true));
  // In TGA's descriptor byte, 0x20 puts the first row at the top and 0x10 runs pixels right to
  // left, so these seeds cover differing origins.
  add(1, WriteTga(indexed, 1, 8, true, 0x20));
  add(1, WriteTga(colour, 2, 32, true, 0x10));
  add(1, WriteTga(colour, 2, 16, false, 0));
  add(1, WriteTga(indexed, 3, 8, false, 0));
  add(2, WritePcx(indexed, 4));
  add(2, WritePcx(indexed, 8));
  add(2, WritePcx(colour, 24));
  add(2, WritePcx(IndexedPicture(13, 7, 2), 1));
  // Names follow the order of the add calls, so inserting a seed renumbers those after it.
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
    std::fclose(f);
  }
  return 0;
}
