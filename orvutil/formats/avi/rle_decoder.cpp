// Run-length bitmaps (RLE8, RLE4). Codes are pairs: a count and a value repeat the
// value (RLE4: two alternating pixels); a zero count escapes to end of line (0), end
// of bitmap (1), a move right and up (2, dx, dy) or a literal run of 3 or more pixels
// padded to a 16-bit boundary. Rows count from the bottom; pixels not coded keep the
// previous frame's value, which is why frames depend on each other. Codes that leave
// the picture are clipped; a chunk that ends early stops the frame where it is.
#include "orvutil/formats/avi/video_decoder.h"

namespace orv::avi {

namespace {

class RleDecoder final : public VideoDecoder {
 public:
  explicit RleDecoder(uint32_t bits) : four_bit_(bits == 4) {}
  bool needs_previous() const override { return true; }

  bool Decode(std::span<const uint8_t> chunk, Picture &picture) override {
    const uint8_t *p = chunk.data();
    const uint8_t *end = p + chunk.size();
    const uint32_t w = picture.width, h = picture.height;
    uint8_t *indices = picture.indices.data();
    uint32_t x = 0, y = 0;  // y counts up from the bottom row
    bool ok = false;
    auto put = [&](uint8_t value) {
      if (x < w && y < h) indices[static_cast<size_t>(h - 1 - y) * w + x] = value;
      ++x;
    };
    while (end - p >= 2) {
      const uint8_t count = p[0], value = p[1];
      p += 2;
      if (count > 0) {
        if (x >= w) {  // nothing of this run is visible
          x += count;
          continue;
        }
        for (uint32_t i = 0; i < count; ++i) put(four_bit_ ? ((i & 1) ? value & 0xF : value >> 4) : value);
        continue;
      }
      if (value == 0) {
        x = 0;
        if (++y >= h) {
          ok = true;
          break;
        }
      } else if (value == 1) {
        ok = true;
        break;
      } else if (value == 2) {
        if (end - p < 2) break;
        x += p[0];
        y += p[1];
        p += 2;
        if (y >= h) {
          ok = true;
          break;
        }
      } else {
        const uint32_t bytes = four_bit_ ? (value + 1u) / 2 : value;
        const uint32_t padded = (bytes + 1) & ~1u;
        if (static_cast<uint32_t>(end - p) < bytes) break;
        for (uint32_t i = 0; i < value; ++i) put(four_bit_ ? ((i & 1) ? p[i >> 1] & 0xF : p[i >> 1] >> 4) : p[i]);
        p += std::min<uint32_t>(padded, static_cast<uint32_t>(end - p));
      }
    }
    ExpandIndices(picture);
    return ok || p >= end;
  }

 private:
  bool four_bit_;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateRleDecoder(uint32_t bits) { return std::make_unique<RleDecoder>(bits); }

}  // namespace orv::avi
