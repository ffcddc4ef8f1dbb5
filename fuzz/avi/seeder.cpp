// Writes seed AVI files for the fuzz target into the directory given: the kit
// writer's kinds (bitmaps of 8 and 24 bits, Motion-JPEG, an OpenDML file) and the
// test builder's (RLE8, RLE4, 16 bits, no index).
#include <cstdio>
#include <string>
#include <vector>

#include "orvutil/formats/avi/mini_avi.h"
#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_writer.h"

using namespace orv;

namespace {

// Writes six 16 x 8 frames with sound through the kit's writer. A file that cannot be created is
// skipped without a message, and the remaining seeds are still written.
void Written(const std::string &path, avi::VideoCodec codec, uint32_t bits, uint64_t riff_limit) {
  avi::WriterOptions options;
  options.codec = codec;
  options.riff_limit = riff_limit;
  std::string error;
  auto writer = avi::AviWriter::Create(path.c_str(), {16, 8, bits, 15, 1}, options, error);
  if (!writer) return;
  writer->AddSound({8000, 8, 1});
  std::vector<uint32_t> pixels(16 * 8);
  // At 8000 one-byte samples a second and 15 frames a second, a frame lasts about 533 bytes; 0x80
  // is silence in unsigned 8-bit sound.
  std::vector<uint8_t> indices(16 * 8), palette(768), sound(533, 0x80);
  for (int f = 0; f < 6; ++f) {
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint32_t>(i * 0x030507 + f * 0x101010);
      indices[i] = static_cast<uint8_t>(i + f);
    }
    // Integer division moves the palette only at every second frame: the offsets are 0, 0, 40, 40,
    // 80, 80.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i + (f / 2) * 40);
    if (bits == 8) {
      writer->PutFrame8(indices.data(), palette.data());
    } else {
      writer->PutFrame32(pixels.data());
    }
    writer->PutSound(sound.data(), sound.size());
  }
  writer->Close();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Written(dir + "/dib24.avi", avi::VideoCodec::kDib, 24, 1ull << 30);
  Written(dir + "/dib8.avi", avi::VideoCodec::kDib, 8, 1ull << 30);
  Written(dir + "/mjpeg.avi", avi::VideoCodec::kMjpeg, 24, 1ull << 30);
  // Six frames of 16 x 8 x 3 bytes make 2304 bytes of pixels, enough to pass this small limit.
  Written(dir + "/opendml.avi", avi::VideoCodec::kDib, 24, 2048);

  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  // A run of four 1s, end of line, three literal pixels 2, 3, 4 with a padding byte, one 5, end of
  // bitmap: both rows of four are filled.
  const std::vector<uint8_t> rle8 = {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 1, 5, 0, 1};
  // Skips two pixels across and one row, draws a single 7 and ends, so the rest of the picture
  // comes from the frame before.
  const std::vector<uint8_t> delta = {0, 2, 2, 1, 1, 7, 0, 1};
  auto save = [&](const char *name, const test::MiniAvi &a) { test::WriteBytes(dir + "/" + name, a.bytes); };
  save("rle8.avi", test::BuildAvi({{"vids", "RLE ", test::BitmapFormat(4, 2, 8, avi::kBiRle8, palette)}},
                                  {{0, "dc", rle8}, {0, "dc", delta, false}}, test::MiniIndex::kRelative, 4, 2));
  // Literal pixels 3, 4, 5 with a spare nibble, then a run of two alternating 6 and 7, fill the
  // row of five.
  save("rle4.avi", test::BuildAvi({{"vids", "RLE ", test::BitmapFormat(5, 1, 4, avi::kBiRle4, {palette.data(), 16})}},
                                  {{0, "dc", {0, 3, 0x34, 0x50, 2, 0x67, 0, 1}}}, test::MiniIndex::kAbsolute, 5, 1));
  // The negative height means rows stored top down; 2 x 2 pixels of two bytes take the 8 bytes.
  save("rgb16.avi", test::BuildAvi({{"vids", "DIB ", test::BitmapFormat(2, -2, 16, 0)}},
                                   {{0, "db", std::vector<uint8_t>(8, 0x5A)}}, test::MiniIndex::kNone, 2, 2));
  return 0;
}
