// Decoders of AVI video chunks into pictures: uncompressed bitmaps (1, 4, 8, 16, 24
// and 32 bits, bottom-up or top-down), RLE8, RLE4 and Motion-JPEG.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv::avi {

// A decoded frame. Rows run top-down; pixels are 32-bit with blue in bits 0-7, green
// 8-15, red 16-23 and 0 above. Palettised sources (8 bits or fewer, RLE) also keep
// their palette indices and the palette (entries of blue, green, red, 0).
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t source_bits = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> indices;
  std::array<uint32_t, 256> palette{};
  // Set by readers that take palettised frames as indices: pixels are then left alone
  // rather than expanded on every frame.
  bool indices_only = false;
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // True when a frame only updates the one before it (RLE), so that reaching a frame
  // means decoding from the key frame before it.
  virtual bool needs_previous() const { return false; }
  // Decodes one chunk; the chunk's buffer must hold kChunkPadding readable bytes past
  // its end. A malformed chunk returns false and leaves a whole (if partly updated)
  // picture behind.
  virtual bool Decode(std::span<const uint8_t> chunk, Picture &picture) = 0;
};

// The decoder for a stream's bitmap format record. Sizes the picture (at most
// pixel_limit pixels). Null with a line in error for codecs the layer does not decode
// and for malformed records.
std::unique_ptr<VideoDecoder> CreateVideoDecoder(std::span<const uint8_t> format, uint64_t pixel_limit,
                                                 Picture &picture, std::string &error);

// The parts of the decoders the factory needs.
std::unique_ptr<VideoDecoder> CreateBitmapDecoder(uint32_t bits, uint32_t compression, bool top_down,
                                                  std::span<const uint32_t, 3> masks);
std::unique_ptr<VideoDecoder> CreateRleDecoder(uint32_t bits);
std::unique_ptr<VideoDecoder> CreateMjpegDecoder();

// Expands palette indices into pixels (unless the picture is kept as indices only).
void ExpandIndices(Picture &picture);

}  // namespace orv::avi
