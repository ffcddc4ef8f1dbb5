// Motion-JPEG frames through libjpeg-turbo: decoding into 32-bit pixels, with the
// standard Huffman tables when a frame leaves them out and with interlaced frames
// made of two half-height fields; encoding 32-bit pixels at a quality.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orv::formats {

class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder &) = delete;
  JpegDecoder &operator=(const JpegDecoder &) = delete;

  // Decodes a frame of width x height pixels (top-down rows, width pixels each,
  // fourth byte 0). A picture smaller than the frame fills its top-left part; one
  // of about half the height followed by a second picture is a pair of fields,
  // woven line by line. False for data that is not a JPEG picture, for a picture
  // larger than the frame, or when libjpeg-turbo fails (the frame may then be partly
  // written).
  bool Decode(std::span<const uint8_t> data, uint32_t *pixels, uint32_t width, uint32_t height);

 private:
  bool DecodeOne(std::span<const uint8_t> data, int &picture_width, int &picture_height);
  void *handle_;
  std::vector<uint32_t> scratch_;
};

class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder &) = delete;
  JpegEncoder &operator=(const JpegEncoder &) = delete;

  // Encodes top-down 32-bit pixels; quality 1..100. Empty on failure.
  std::span<const uint8_t> Encode(const uint32_t *pixels, uint32_t width, uint32_t height, int quality);

 private:
  void *handle_;
  std::vector<uint8_t> output_;
};

}  // namespace orv::formats
