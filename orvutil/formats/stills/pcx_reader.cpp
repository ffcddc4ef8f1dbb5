// PCX pictures: 1-bit (one plane), 4-bit (four 1-bit planes), 8-bit with the VGA
// palette at the end (or grey without one) and 24-bit (three 8-bit planes).
#include <algorithm>
#include <vector>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kVgaPaletteBytes = 769;  // marker 12, then 256 x red, green, blue
constexpr uint64_t kMaxRunExpansion = 63;  // one run byte pair makes at most 63 bytes

}  // namespace

bool DecodePcx(std::span<const uint8_t> data, StillImage &out, std::string &error) {
  error = kTruncated;
  // The first byte marks a PCX file and a 1 in the third says the lines are run-length coded, the
  // only coding read here.
  if (data.size() < kHeaderBytes || data[0] != 0x0A || data[2] != 1) return false;
  const uint32_t plane_bits = data[3];
  const uint32_t x0 = LoadLe16(&data[4]), y0 = LoadLe16(&data[6]), x1 = LoadLe16(&data[8]), y1 = LoadLe16(&data[10]);
  const uint32_t planes = data[65];
  const uint32_t line_bytes = LoadLe16(&data[66]);
  if (x1 < x0 || y1 < y0) {
    error = kBadSize;
    return false;
  }
  // The corners are inclusive: x from 0 to 639 is a width of 640. The check above keeps the
  // subtraction from wrapping.
  const uint32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
  const uint32_t bits = plane_bits * planes;
  if (!((plane_bits == 1 && (planes == 1 || planes == 4)) ||
        (plane_bits == 8 && (planes == 1 || planes == 3)))) {
    error = "The PCX picture's kind of pixels is not supported.";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = kTooLarge;
    return false;
  }
  // A plane's line must hold the full width; 10 pixels of 1 bit need 2 bytes. Bytes beyond that
  // are padding, decoded but not shown. This check keeps the pixel loops below inside scan.
  if (static_cast<uint64_t>(line_bytes) * 8 < static_cast<uint64_t>(width) * plane_bits) return false;
  const std::span<const uint8_t> src = data.subspan(kHeaderBytes);
  const uint64_t scan_bytes = static_cast<uint64_t>(line_bytes) * planes;
  // Even if every byte were part of a longest run, the data must be able to fill all lines; empty
  // data fails here too.
  if (scan_bytes * height > src.size() * kMaxRunExpansion) return false;

  if (!AllocatePixels(out, width, height, bits == 24 ? PixelLayout::kBgr24 : PixelLayout::kIndex8,
                      kMaxSide, error))
    return false;
  error = kTruncated;
  out.bits = bits;
  if (bits == 1) {
    // Index 0 is black and index 1 white; the header's own palette is not used for 1-bit pictures.
    out.palette = {};
    out.palette[3] = out.palette[4] = out.palette[5] = 255;
    out.palette_entries = 2;
  } else if (bits == 4) {
    // The header holds 16 colours of three bytes, red first, which is already the order of
    // out.palette.
    std::copy_n(&data[16], 48, out.palette.data());
    out.palette_entries = 16;
  } else if (bits == 8) {
    // For a file shorter than the palette this wraps to a huge number, which does no harm because
    // the size is tested before data[at] is read.
    const size_t at = data.size() - kVgaPaletteBytes;
    if (data.size() >= kHeaderBytes + kVgaPaletteBytes && data[at] == 12) {
      std::copy_n(&data[at + 1], 768, out.palette.data());
      out.palette_entries = 256;
    } else {
      SetGreyPalette(out, 256);
    }
  }

  // Holds one line of all planes, one after another, each line_bytes long.
  std::vector<uint8_t> scan(static_cast<size_t>(scan_bytes));
  size_t in = 0;
  uint32_t run = 0;
  uint8_t run_value = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // Runs may cross scan lines; the decoder carries them over.
    for (size_t i = 0; i < scan.size(); ++i) {
      if (run == 0) {
        if (in >= src.size()) return false;
        const uint8_t b = src[in++];
        // A byte with both top bits set gives a count in its low six bits: 0xC5 0x07 makes five
        // bytes of 7. A pixel byte of 0xC0 or more therefore has to be stored as a run, if only of
        // length 1.
        if (b >= 0xC0) {
          if (in >= src.size()) return false;
          run = b & 0x3F;
          run_value = src[in++];
          if (run == 0) {
            // A run of length zero produces nothing, so the same place is tried again. At i = 0
            // the unsigned decrement wraps and the loop's increment brings it back to 0.
            --i;
            continue;
          }
        } else {
          run = 1;
          run_value = b;
        }
      }
      scan[i] = run_value;
      --run;
    }
    uint8_t *dst = &out.pixels[static_cast<size_t>(y) * out.pitch];
    if (bits == 8) {
      std::copy_n(scan.data(), width, dst);
    } else if (bits == 24) {
      for (uint32_t x = 0; x < width; ++x) {
        // The planes come red, green, blue, and the output wants blue first.
        dst[x * 3] = scan[2 * line_bytes + x];
        dst[x * 3 + 1] = scan[line_bytes + x];
        dst[x * 3 + 2] = scan[x];
      }
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t index = 0;
        // Plane p supplies bit p of the index, leftmost pixel in the top bit. Pixel 9 is in byte
        // 1, shifted by 6; planes reading 1, 0, 1, 0 there give index 5.
        for (uint32_t p = 0; p < planes; ++p)
          index |= static_cast<uint8_t>(((scan[p * line_bytes + x / 8] >> (7 - x % 8)) & 1) << p);
        dst[x] = index;
      }
    }
  }
  return true;
}

}  // namespace orv::stills
