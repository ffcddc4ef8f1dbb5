#include "orvutil/formats/avi/jpeg_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace orv::formats {

namespace {

// Pictures may be padded up to a block beyond the frame; anything bigger is refused.
constexpr int kSizeSlack = 16;
// Progressive pictures with absurd numbers of scans are refused rather than decoded
// slowly; libjpeg-turbo fills in the standard Huffman tables by itself.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

void ClearFourthBytes(uint32_t *pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] &= 0xFFFFFFu;
}

// The start of a second picture after the first one's start marker. A start-of-image
// marker cannot appear inside coded data (0xFF there is followed by 0 or a restart).
size_t SecondPictureStart(std::span<const uint8_t> data) {
  for (size_t i = 2; i + 1 < data.size(); ++i) {
    const void *hit = std::memchr(data.data() + i, 0xFF, data.size() - 1 - i);
    if (!hit) break;
    i = static_cast<size_t>(static_cast<const uint8_t *>(hit) - data.data());
    if (data[i + 1] == 0xD8) return i;
  }
  return 0;
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}
JpegDecoder::~JpegDecoder() {
  if (handle_) tjDestroy(handle_);
}

bool JpegDecoder::DecodeOne(std::span<const uint8_t> data, int &picture_width, int &picture_height) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  int subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle_, data.data(), static_cast<unsigned long>(data.size()), &picture_width,
                          &picture_height, &subsampling, &colourspace) != 0) {
    return false;
  }
  return picture_width > 0 && picture_height > 0;
}

bool JpegDecoder::Decode(std::span<const uint8_t> data, uint32_t *pixels, uint32_t width, uint32_t height) {
  if (!handle_) return false;
  int pw = 0, ph = 0;
  if (!DecodeOne(data, pw, ph)) return false;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (pw > w + kSizeSlack || ph > h + kSizeSlack) return false;
  const bool exact = pw == w && ph == h;
  const size_t second = ph * 2 <= h + kSizeSlack && ph < h ? SecondPictureStart(data) : 0;
  const int fields = second != 0 ? 2 : 1;
  for (int field = 0; field < fields; ++field) {
    std::span<const uint8_t> part = field == 0 ? data.first(second != 0 ? second : data.size()) : data.subspan(second);
    int fw = pw, fh = ph;
    if (field == 1 && (!DecodeOne(part, fw, fh) || fw != pw || fh != ph)) return false;
    uint32_t *target = pixels;
    if (!exact) {
      scratch_.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
      target = scratch_.data();
    }
    const int result = tjDecompress2(handle_, part.data(), static_cast<unsigned long>(part.size()),
                                     reinterpret_cast<unsigned char *>(target), pw, pw * 4, ph, TJPF_BGRX, kDecodeFlags);
    if (result != 0 && tjGetErrorCode(handle_) != TJERR_WARNING) return false;
    if (exact) break;
    // Copy into the frame: a single picture row by row, fields into every other row.
    const int copy_w = std::min(pw, w);
    for (int y = 0; y < ph; ++y) {
      const int row = fields == 2 ? 2 * y + field : y;
      if (row >= h) break;
      std::memcpy(pixels + static_cast<size_t>(row) * width, target + static_cast<size_t>(y) * pw,
                  static_cast<size_t>(copy_w) * 4);
    }
  }
  ClearFourthBytes(pixels, static_cast<size_t>(width) * height);
  return true;
}

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}
JpegEncoder::~JpegEncoder() {
  if (handle_) tjDestroy(handle_);
}

std::span<const uint8_t> JpegEncoder::Encode(const uint32_t *pixels, uint32_t width, uint32_t height, int quality) {
  if (!handle_ || width == 0 || height == 0) return {};
  const unsigned long capacity = tjBufSize(static_cast<int>(width), static_cast<int>(height), TJSAMP_420);
  if (capacity == static_cast<unsigned long>(-1)) return {};
  output_.resize(capacity);
  unsigned char *out = output_.data();
  unsigned long size = capacity;
  if (tjCompress2(handle_, reinterpret_cast<const unsigned char *>(pixels), static_cast<int>(width),
                  static_cast<int>(width) * 4, static_cast<int>(height), TJPF_BGRX, &out, &size, TJSAMP_420,
                  std::clamp(quality, 1, 100), TJFLAG_NOREALLOC) != 0) {
    return {};
  }
  return {output_.data(), size};
}

}  // namespace orv::formats
