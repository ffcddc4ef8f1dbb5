// Seeds for the FLIC reader: small animations from our writer, at 320 x 200 (byte
// deltas) and other sizes (word deltas), with palette changes and a repeated frame.
#include <cstdint>
#include <string>
#include <vector>

#include "orvutil.h"

namespace {

void Animation(const std::string &name, uint32_t width, uint32_t height, int32_t rate, uint32_t frames) {
  ORVOFlic *o = ORVOFlicCreate(name.c_str(), width, height, rate);
  if (!o) return;
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height), palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 5);
  for (uint32_t n = 0; n < frames; ++n) {
    if (n != 2)
      for (uint32_t y = n % height; y < height; y += 3)
        for (uint32_t x = (n * 3) % width; x < width; x += 1 + n) frame[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(x + n * 17);
    palette[n % 768] ^= 0x55;
    ORVOFlicPutNext(o, frame.data(), n % 2 == 0 ? palette.data() : nullptr);
  }
  ORVOFlicClose(o);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  Animation(dir + "/small.flc", 8, 6, -6667, 5);
  Animation(dir + "/wide.flc", 40, 3, 70, 4);
  Animation(dir + "/vga.flc", 320, 200, 50, 3);
  return 0;
}
