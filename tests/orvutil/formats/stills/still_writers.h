// Small test-side writers of BMP, TGA and PCX files holding a known picture, so the
// readers can be checked against a decode that does not come from them. Also used to
// make the fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orv::test {

// The reference picture: indices for indexed pictures, blue-green-red(-alpha) for
// true colour, top-down.
struct Picture {
  uint32_t width = 0, height = 0;
  uint32_t channels = 1;  // 1 (indices), 3 or 4
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // red, green, blue
};

// `colours` distinct indices (2..256), or true colour with 3 or 4 channels.
Picture IndexedPicture(uint32_t width, uint32_t height, uint32_t colours);
Picture TrueColourPicture(uint32_t width, uint32_t height, uint32_t channels);

// bits 1/4/8 (indexed), 16 (5-5-5, from a true-colour picture; the reference is then
// quantised to 5 bits per channel), 24 or 32. rle: RLE8/RLE4 for 8/4 bits.
std::vector<uint8_t> WriteBmp(const Picture &picture, uint32_t bits, bool rle, bool top_down);
// type 1 (colour-mapped), 2 (true colour 16/24/32 bits), 3 (grey); origin bits 0x10/0x20.
std::vector<uint8_t> WriteTga(const Picture &picture, uint32_t type, uint32_t bits, bool rle,
                              uint8_t origin);
// bits 1, 4 (four planes), 8 (with a VGA palette) or 24.
std::vector<uint8_t> WritePcx(const Picture &picture, uint32_t bits);

// The 5-bit-per-channel rounding a 16-bit picture goes through, as readers widen it.
uint8_t Widen5(uint8_t value);

}  // namespace orv::test
