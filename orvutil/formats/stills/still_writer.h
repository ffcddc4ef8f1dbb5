// Still pictures written from one plain form (the graphics writer's image): 8-bit
// palette indices or 24-bit blue, green, red rows, stored either way up. Each encoder
// turns the picture into the bytes of one file; BMP, TGA and PCX are our own small
// codecs, PNG, JPEG, TIFF and GIF go through libpng, libjpeg-turbo, libtiff and giflib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::stills {

struct StillPicture {
  uint32_t width = 0, height = 0;
  uint32_t bits = 24;                // 8: palette indices, 24: blue, green, red
  const uint8_t *top_row = nullptr;  // the top row of the picture
  ptrdiff_t pitch = 0;               // bytes from a row to the one below it (negative: bottom-up)
  const uint8_t *palette = nullptr;  // 8 bits: 256 x blue, green, red, 0

  const uint8_t *Row(uint32_t y) const { return top_row + static_cast<ptrdiff_t>(y) * pitch; }
};

// Each fills `out` (cleared first; its capacity is kept, so a sequence of pictures
// reuses it) and returns false when the picture cannot be encoded. PCX and GIF take
// 8-bit pictures only; JPEG and TGA store 24 bits (8-bit pictures are expanded).
bool EncodeBmp(const StillPicture &picture, std::vector<uint8_t> &out);
// Run-length coded (type 10), bottom-up.
bool EncodeTga(const StillPicture &picture, std::vector<uint8_t> &out);
bool EncodePcx(const StillPicture &picture, std::vector<uint8_t> &out);
bool EncodePng(const StillPicture &picture, std::vector<uint8_t> &out);
// quality 1..100; colours are kept at full resolution (no chroma subsampling).
bool EncodeJpeg(const StillPicture &picture, int quality, std::vector<uint8_t> &out);
// LZW coded.
bool EncodeTiff(const StillPicture &picture, std::vector<uint8_t> &out);
bool EncodeGif(const StillPicture &picture, std::vector<uint8_t> &out);

// One 24-bit row of an 8-bit picture: each index looked up in the palette.
void ExpandRow(const StillPicture &picture, uint32_t y, uint8_t *bgr);

}  // namespace orv::stills
