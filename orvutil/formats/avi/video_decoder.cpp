// Choosing a decoder from the bitmap format record (40-byte header, then palette or
// colour masks).
#include "orvutil/formats/avi/video_decoder.h"

#include <cstdio>
#include <cstdlib>

#include "orvutil/formats/avi/avi_format.h"

namespace orv::avi {

namespace {

// Channel masks in red, green, blue order, for records that carry none of their own; 0x7C00 is the
// top five bits of a 15-bit pixel.
constexpr uint32_t kMask555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kMask888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

bool IsMjpeg(uint32_t compression) { return compression == kCodecMjpeg || compression == kCodecMjpegLower; }

// The table starts right after the header and is cut to what the record holds: 256 entries wanted
// with 40 bytes left give 10. Entries beyond a short table stay 0 because the caller has just
// reset the picture.
void ReadPalette(std::span<const uint8_t> format, uint32_t header_bytes, uint32_t bits, uint32_t colours_used,
                 Picture &picture) {
  // A colour count of 0 or above 256 falls back to the full table for the depth, 16 entries for 4
  // bits, so the 256-entry palette is not overrun.
  uint32_t entries = colours_used != 0 && colours_used <= 256 ? colours_used : 1u << bits;
  const size_t room = format.size() > header_bytes ? (format.size() - header_bytes) / 4 : 0;
  if (entries > room) entries = static_cast<uint32_t>(room);
  for (uint32_t i = 0; i < entries; ++i) picture.palette[i] = LoadLe32(&format[header_bytes + i * 4]) & 0xFFFFFFu;
  if (entries == 0 && bits <= 8) {  // no table given: a grey ramp
    const uint32_t count = 1u << bits;
    for (uint32_t i = 0; i < count; ++i) {
      // Spreads the steps over 0 to 255: with 4 bits, i = 5 gives 5 * 255 / 15 = 85, stored as
      // 0x555555.
      const uint32_t level = i * 255 / (count - 1);
      picture.palette[i] = level * 0x010101u;
    }
  }
}

}  // namespace

// A byte index cannot pass the 256 palette entries. The pixels must be at least as many as the
// indices, which the factory arranges by sizing both to width * height.
void ExpandIndices(Picture &picture) {
  if (picture.indices_only) return;
  const size_t count = picture.indices.size();
  const uint8_t *in = picture.indices.data();
  uint32_t *out = picture.pixels.data();
  for (size_t i = 0; i < count; ++i) out[i] = picture.palette[in[i]];
}

std::unique_ptr<VideoDecoder> CreateVideoDecoder(std::span<const uint8_t> format, uint64_t pixel_limit,
                                                 Picture &picture, std::string &error) {
  // Preset for the early returns below; the unsupported-codec branch replaces it and success
  // clears it.
  error = kErrorReading;
  if (format.size() < kBitmapHeaderBytes) return nullptr;
  const uint32_t header_bytes = LoadLe32(&format[0]);
  const int32_t width = static_cast<int32_t>(LoadLe32(&format[4]));
  const int32_t height = static_cast<int32_t>(LoadLe32(&format[8]));
  const uint32_t bits = LoadLe16(&format[14]);
  const uint32_t compression = LoadLe32(&format[16]);
  const uint32_t colours_used = LoadLe32(&format[32]);
  if (header_bytes < kBitmapHeaderBytes || header_bytes > format.size()) return nullptr;
  // INT32_MIN has no positive counterpart, so std::abs could not turn it into a row count.
  if (width <= 0 || height == 0 || height == INT32_MIN) return nullptr;
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(std::abs(height));
  if (w > kMaxDimension || h > kMaxDimension || static_cast<uint64_t>(w) * h > pixel_limit) return nullptr;

  std::unique_ptr<VideoDecoder> decoder;
  const bool palettised = bits <= 8 && (compression == kBiRgb || compression == kBiRle8 || compression == kBiRle4 ||
                                        compression == kCodecDib || compression == kCodecRaw);
  if (compression == kBiRgb || compression == kCodecDib || compression == kCodecRaw || compression == kBiBitfields) {
    uint32_t masks[3] = {};
    const uint32_t *chosen = bits == 16 ? kMask555 : kMask888;
    if (compression == kBiBitfields) {
      if (bits != 16 && bits != 32) return nullptr;
      // With a 40-byte header the three masks need 12 bytes more, so the record must hold at least
      // 52.
      if (format.size() < header_bytes + 12 && header_bytes < 52) return nullptr;
      // Masks follow a 40-byte header, or sit inside a longer (V4/V5) one.
      const size_t at = header_bytes >= 52 ? 40 : header_bytes;
      for (int i = 0; i < 3; ++i) masks[i] = LoadLe32(&format[at + 4 * i]);
      chosen = masks;
    }
    const uint32_t use[3] = {chosen[0], chosen[1], chosen[2]};
    const bool known_bits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (known_bits) decoder = CreateBitmapDecoder(bits, compression, height < 0, std::span<const uint32_t, 3>(use));
  } else if ((compression == kBiRle8 && bits == 8) || (compression == kBiRle4 && bits == 4)) {
    if (height < 0) return nullptr;  // run-length bitmaps are always bottom-up
    decoder = CreateRleDecoder(bits);
  } else if (IsMjpeg(compression)) {
    decoder = CreateMjpegDecoder();
  }
  // Also reached when the compression is known but does not go with the bit depth, such as RLE8
  // with 4 bits.
  if (!decoder) {
    char code[12];
    if (compression < 256) {
      std::snprintf(code, sizeof code, "%u", compression);
    } else {
      FourCCText(compression, code);
    }
    char line[96];
    std::snprintf(line, sizeof line, kUnsupportedVideo, code);
    error = line;
    return nullptr;
  }
  // The picture is touched only once a decoder exists, so a failed call leaves it as it was. The
  // reset also clears indices_only, so a caller that wants indices alone has to set it after this
  // call.
  picture = Picture{};
  picture.width = w;
  picture.height = h;
  picture.source_bits = IsMjpeg(compression) ? 24 : bits;
  picture.pixels.assign(static_cast<size_t>(w) * h, 0);
  if (palettised) {
    // Run-length frames leave uncoded pixels alone, so the first one draws over index 0
    // everywhere.
    picture.indices.assign(static_cast<size_t>(w) * h, 0);
    ReadPalette(format, header_bytes, bits, colours_used, picture);
  }
  error.clear();
  return decoder;
}

}  // namespace orv::avi
