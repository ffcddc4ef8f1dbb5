// Still pictures (BMP, PCX, PNG, TGA, TIFF, GIF, JPEG) decoded into one plain form for
// the graphics reader. BMP, TGA and PCX use our own small codecs because palette
// indices and the exact stored bit depth must survive; the others go through their
// libraries (libpng, libjpeg-turbo, libtiff, giflib).
//
// Decoded pixels are always top-down rows of one of three layouts:
//   kIndex8  one palette index per byte (1-, 2-, 4- and 8-bit pictures, and grey
//            pictures with a grey ramp as palette)
//   kBgr24   blue, green, red
//   kBgra32  blue, green, red, fourth byte (alpha when has_alpha, else as stored)
// `bits` is the depth the file stores (1, 4, 8, 16, 24, 32, 48, 64...), so callers can
// tell an 8-bit picture from a true-colour one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::stills {

enum class StillKind { kBmp, kPcx, kPng, kTga, kTiff, kGif, kJpeg };
enum class PixelLayout { kIndex8, kBgr24, kBgra32 };

struct StillImage {
  uint32_t width = 0, height = 0;
  uint32_t bits = 0;  // bits per pixel as stored in the file
  PixelLayout layout = PixelLayout::kIndex8;
  uint32_t pitch = 0;             // bytes per row of `pixels`
  std::vector<uint8_t> pixels;    // top-down rows
  std::array<uint8_t, 768> palette{};  // red, green, blue per entry (kIndex8)
  uint32_t palette_entries = 0;
  std::array<uint8_t, 256> palette_alpha{};  // opacity per entry, 255 unless has_alpha
  bool has_alpha = false;  // kBgra32: the fourth byte is alpha; kIndex8: palette_alpha
  uint32_t compression = 0;  // TIFF compression code (5 = LZW), 0 for the others
};

// Largest width and height any reader accepts (the BMP reader stops at kMaxSideSmall).
// The graphics reader takes BMP, PCX and PNG pictures only up to kMaxSideSmall: MaxSide
// gives its limit per kind.
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr uint32_t kMaxSideSmall = 4096;
constexpr uint32_t MaxSide(StillKind kind) {
  return kind == StillKind::kBmp || kind == StillKind::kPcx || kind == StillKind::kPng ? kMaxSideSmall
                                                                                     : kMaxSide;
}

// The kind of a picture from its first bytes (at least 32 are best); the name's
// extension decides only when the content says nothing (TGA has no signature).
std::optional<StillKind> DetectStill(std::span<const uint8_t> head, const std::string &name);

// Decodes a whole file; on failure returns false with one line in `error`.
bool ReadStill(const std::string &path, StillKind kind, StillImage &out, std::string &error);
// The same from memory (used by the file form, the tests and the fuzzers).
bool DecodeStill(std::span<const uint8_t> data, StillKind kind, StillImage &out,
                 std::string &error);

}  // namespace orv::stills
