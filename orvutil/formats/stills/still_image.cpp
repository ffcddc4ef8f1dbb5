// Detection of the picture kind and the common entry points.
#include "orvutil/formats/stills/still_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "orvutil/formats/stills/still_codecs.h"

namespace orv::stills {
namespace {

// Pictures are read whole; nothing the readers accept comes near this.
constexpr uint64_t kMaxFileBytes = 512u << 20;

// The length is passed separately because some signatures contain a zero byte: "II*\0" needs all
// four bytes compared, where a string comparison would stop after three. A head shorter than the
// signature is simply no match, so an empty span is accepted.
bool StartsWith(std::span<const uint8_t> head, const char *magic, size_t length) {
  return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

// The text after the last dot in lower case, or an empty string when there is none. A separator
// after that dot means the dot belongs to a directory: "shots.old/pic" gives nothing,
// "shots/pic.TGA" gives "tga".
std::string LowerExtension(const std::string &name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

// Goes from content to name: the signatures are tried first, and the extension is consulted only
// after all of them have failed, so a PNG file named "x.tga" is still reported as PNG.
std::optional<StillKind> DetectStill(std::span<const uint8_t> head, const std::string &name) {
  if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8)) return StillKind::kPng;
  if (StartsWith(head, "\xff\xd8\xff", 3)) return StillKind::kJpeg;
  if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6)) return StillKind::kGif;
  if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4)) return StillKind::kTiff;
  if (StartsWith(head, "BM", 2) && head.size() >= 18) return StillKind::kBmp;
  // PCX has just one fixed first byte, so the version, the run-length flag and the bits per plane
  // must also hold plausible values before the match counts.
  if (head.size() >= 4 && head[0] == 0x0A && head[1] <= 5 && head[2] == 1 &&
      (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8))
    return StillKind::kPcx;
  const std::string ext = LowerExtension(name);
  if (ext == "tga" || ext == "targa" || ext == "vda" || ext == "icb" || ext == "vst")
    return StillKind::kTga;
  return std::nullopt;
}

bool DecodeStill(std::span<const uint8_t> data, StillKind kind, StillImage &out,
                 std::string &error) {
  // Clears what an earlier picture left behind. The decoders rely on this: they set only the
  // fields their format has, and palette entries they skip must be zero.
  out = StillImage{};
  // The struct starts with zero opacity, so full opacity has to be filled in after the reset.
  out.palette_alpha.fill(255);
  switch (kind) {
    case StillKind::kBmp: return DecodeBmp(data, out, error);
    case StillKind::kPcx: return DecodePcx(data, out, error);
    case StillKind::kTga: return DecodeTga(data, out, error);
    case StillKind::kPng: return DecodePng(data, out, error);
    case StillKind::kJpeg: return DecodeJpeg(data, out, error);
    case StillKind::kTiff: return DecodeTiff(data, out, error);
    case StillKind::kGif: return DecodeGif(data, out, error);
  }
  // Reached only when `kind` holds a value outside the enumeration.
  error = kTruncated;
  return false;
}

bool ReadStill(const std::string &path, StillKind kind, StillImage &out, std::string &error) {
  // Opening at the end makes tellg() give the file size, which is why the position must go back to
  // 0 before the read.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    error = "The picture file cannot be opened.";
    return false;
  }
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) {
    error = kTooLarge;
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char *>(data.data()), size)) {
    error = "The picture file cannot be read.";
    return false;
  }
  return DecodeStill(data, kind, out, error);
}

// Both sides are checked before `out` is touched, so a refused size leaves it unchanged. Rows are
// packed without padding: 5 x 2 pixels of kBgr24 give a pitch of 15 and 30 bytes.
bool AllocatePixels(StillImage &out, uint32_t width, uint32_t height, PixelLayout layout,
                    uint32_t max_side, std::string &error) {
  if (width == 0 || height == 0) {
    error = kBadSize;
    return false;
  }
  if (width > max_side || height > max_side) {
    error = kTooLarge;
    return false;
  }
  const uint32_t bytes = layout == PixelLayout::kIndex8 ? 1 : layout == PixelLayout::kBgr24 ? 3 : 4;
  out.width = width;
  out.height = height;
  out.layout = layout;
  out.pitch = width * bytes;  // at most 16384 * 4: no overflow
  out.pixels.assign(static_cast<size_t>(out.pitch) * height, 0);
  return true;
}

void SetGreyPalette(StillImage &out, uint32_t entries) {
  entries = std::min<uint32_t>(entries, 256);
  for (uint32_t i = 0; i < entries; ++i) {
    // Spreads the steps evenly from 0 to 255: 4 entries give 0, 85, 170, 255, and 256 entries give
    // the index itself. A single entry would divide by zero, hence the separate case.
    const auto value = static_cast<uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
    out.palette[i * 3] = out.palette[i * 3 + 1] = out.palette[i * 3 + 2] = value;
  }
  out.palette_entries = entries;
}

}  // namespace orv::stills
