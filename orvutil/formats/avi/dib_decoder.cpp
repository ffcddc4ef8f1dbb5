// Uncompressed bitmaps: rows padded to 4 bytes, bottom-up unless the height was
// negative; 1, 4 and 8 bits index a palette, 16 bits are 5-5-5 unless colour masks
// say otherwise, 24 bits blue-green-red, 32 bits blue-green-red-unused or masked.
#include <bit>
#include <cstring>

#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/video_decoder.h"

namespace orv::avi {

namespace {

// One colour channel of a masked pixel, brought to 8 bits: narrower channels repeat
// their bits downwards (5 bits abcde become abcdeabc), wider ones keep their top 8.
struct Channel {
  // The width is the number of set bits, so the bits of a mask must be adjacent for Extract to
  // give the right value.
  uint32_t mask = 0, shift = 0, width = 0;
  explicit Channel(uint32_t m) : mask(m) {
    // A channel without a mask keeps width 0, and Extract then gives 0.
    if (m == 0) return;
    shift = static_cast<uint32_t>(std::countr_zero(m));
    width = static_cast<uint32_t>(std::popcount(m));
  }
  uint32_t Extract(uint32_t pixel) const {
    if (width == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return v >> (width - 8) & 0xFF;
    uint32_t out = v << (8 - width);
    // Each pass doubles the filled bits. From 5 bits, 10110 becomes 10110000, then 10110101 (181);
    // a single 1 bit grows to 11, 1111 and 11111111, so full intensity reaches 255.
    for (uint32_t filled = width; filled < 8; filled *= 2) out |= out >> filled;
    return out & 0xFF;
  }
};

// Decodes each chunk as a complete picture. Up to 8 bits the rows go into the indices, which
// ExpandIndices then colours; deeper pixels are converted directly.
class BitmapDecoder final : public VideoDecoder {
 public:
  BitmapDecoder(uint32_t bits, bool top_down, std::span<const uint32_t, 3> masks)
      : bits_(bits), top_down_(top_down), red_(masks[0]), green_(masks[1]), blue_(masks[2]) {
    plain32_ = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    if (bits == 16) {
      // Every 16-bit pixel value is converted once here, so ConvertRow needs just one lookup per
      // pixel.
      table16_.resize(65536);
      for (uint32_t p = 0; p < 65536; ++p) table16_[p] = Masked(p);
    }
  }

  bool Decode(std::span<const uint8_t> chunk, Picture &picture) override {
    const uint32_t w = picture.width, h = picture.height;
    // Computed in 64 bits so that a large width cannot wrap and defeat the size check below. A
    // longer chunk is accepted and its tail ignored.
    const uint64_t pitch = (static_cast<uint64_t>(bits_) * w + 31) / 32 * 4;
    if (chunk.size() < pitch * h) return false;
    for (uint32_t row = 0; row < h; ++row) {
      const uint8_t *in = chunk.data() + pitch * row;
      // The picture is top-down: with 3 rows stored bottom-up, the first one in the chunk lands in
      // row 2.
      const size_t out_row = static_cast<size_t>(top_down_ ? row : h - 1 - row) * w;
      if (bits_ <= 8) {
        UnpackIndices(in, picture.indices.data() + out_row, w);
      } else {
        ConvertRow(in, picture.pixels.data() + out_row, w);
      }
    }
    if (bits_ <= 8) ExpandIndices(picture);
    return true;
  }

 private:
  uint32_t Masked(uint32_t p) const { return red_.Extract(p) << 16 | green_.Extract(p) << 8 | blue_.Extract(p); }

  void UnpackIndices(const uint8_t *in, uint8_t *out, uint32_t w) const {
    switch (bits_) {
      case 8:
        std::memcpy(out, in, w);
        break;
      case 4:
        // The high half of a byte is the left pixel: 0x5A gives 5, then 10.
        for (uint32_t x = 0; x < w; ++x) out[x] = (x & 1) ? in[x >> 1] & 0xF : in[x >> 1] >> 4;
        break;
      default:
        // One bit per pixel, the highest bit leftmost: 0x80 gives 1 followed by seven zeros.
        for (uint32_t x = 0; x < w; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    }
  }

  void ConvertRow(const uint8_t *in, uint32_t *out, uint32_t w) const {
    switch (bits_) {
      case 16:
        for (uint32_t x = 0; x < w; ++x) out[x] = table16_[LoadLe16(in + 2 * x)];
        break;
      case 24:
        for (uint32_t x = 0; x < w; ++x) out[x] = in[3 * x] | in[3 * x + 1] << 8 | in[3 * x + 2] << 16;
        break;
      default:
        if (plain32_) {
          // The usual masks match the picture's own layout, so clearing the unused top byte is
          // enough.
          for (uint32_t x = 0; x < w; ++x) out[x] = LoadLe32(in + 4 * x) & 0xFFFFFFu;
        } else {
          for (uint32_t x = 0; x < w; ++x) out[x] = Masked(LoadLe32(in + 4 * x));
        }
        break;
    }
  }

  uint32_t bits_;
  bool top_down_;
  bool plain32_ = false;
  Channel red_, green_, blue_;
  std::vector<uint32_t> table16_;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateBitmapDecoder(uint32_t bits, uint32_t, bool top_down,
                                                  std::span<const uint32_t, 3> masks) {
  // The masks are copied into the channels, so the span need not outlive this call.
  return std::make_unique<BitmapDecoder>(bits, top_down, masks);
}

}  // namespace orv::avi
