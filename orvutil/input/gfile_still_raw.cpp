// Still pictures and raw frame files ("RAWB") as frame sources.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "orvutil/formats/stills/still_image.h"
#include "orvutil/input/gfile_source.h"
#include "orvutil/input/gfile_texts.h"

namespace orv::gfile {
namespace {

using picture::FrameView;

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::optional<stills::StillKind> StillKindOf(uint32_t type) {
  switch (type) {
    case GFILE_TYPE_BMP: return stills::StillKind::kBmp;
    case GFILE_TYPE_PCX: return stills::StillKind::kPcx;
    case GFILE_TYPE_PNG: return stills::StillKind::kPng;
    case GFILE_TYPE_TGA: return stills::StillKind::kTga;
    case GFILE_TYPE_TIF: return stills::StillKind::kTiff;
    case GFILE_TYPE_GIF: return stills::StillKind::kGif;
    case GFILE_TYPE_JPEG: return stills::StillKind::kJpeg;
    default: return std::nullopt;
  }
}

const char *StillKindName(uint32_t type) {
  switch (type) {
    case GFILE_TYPE_BMP: return kKindBmp;
    case GFILE_TYPE_PCX: return kKindPcx;
    case GFILE_TYPE_PNG: return kKindPng;
    case GFILE_TYPE_TGA: return kKindTga;
    case GFILE_TYPE_TIF: return kKindTif;
    case GFILE_TYPE_GIF: return kKindGif;
    default: return kKindJpeg;
  }
}

// Whether a file starting with `head` can be a still of the kind: the first bytes every
// decoder insists on. Detection tries the still kinds before the movies and after them
// the sound and raw inputs; each decoder wants the whole file in memory, so a movie of
// many megabytes would otherwise be read several times just to be turned down.
bool MayBeStill(const uint8_t *head, size_t size, stills::StillKind kind) {
  if (size < 4) return false;
  switch (kind) {
    case stills::StillKind::kBmp: return head[0] == 'B' && head[1] == 'M';
    case stills::StillKind::kPcx: return head[0] == 0x0A && head[2] == 1;
    case stills::StillKind::kTga: return head[1] <= 1 && head[2] <= 11;
    case stills::StillKind::kPng: return size >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
    case stills::StillKind::kJpeg: return head[0] == 0xFF && head[1] == 0xD8;
    case stills::StillKind::kGif: return std::memcmp(head, "GIF", 3) == 0;
    case stills::StillKind::kTiff:
      // Classic (42) and big (43) TIFF, either byte order.
      return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
             (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
  }
  return false;
}

bool FileMayBeStill(const std::string &name, stills::StillKind kind) {
  FileHandle file(std::fopen(name.c_str(), "rb"));
  if (!file) return false;
  uint8_t head[8] = {};
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  return MayBeStill(head, got, kind);
}

// A still is decoded once, when it is recognised, and delivered from memory.
class StillSource final : public FrameSource {
 public:
  explicit StillSource(stills::StillImage image) : image_(std::move(image)) {}
  bool Position(uint32_t, const SkipReport &) override { return true; }
  bool Next(SourceFrame &frame, std::string &) override {
    FrameView &v = frame.view;
    v.top = image_.pixels.data();
    v.pitch = static_cast<ptrdiff_t>(image_.pitch);
    v.width = image_.width;
    v.height = image_.height;
    v.bits = image_.layout == stills::PixelLayout::kIndex8 ? 8 : image_.layout == stills::PixelLayout::kBgr24 ? 24 : 32;
    v.palette = image_.palette.data();
    frame.data_size = 0;
    return true;
  }
  void Rewind() override {}
  bool Skip(uint32_t) override { return true; }

 private:
  stills::StillImage image_;
};

// Raw frame files: 20 header bytes, then per frame tagged records.
constexpr uint32_t kRawMagic = 0x42574152;  // "RAWB"
constexpr uint32_t kRawHeaderBytes = 20;
constexpr uint32_t kRawTagPalette = 0;
constexpr uint32_t kRawTagPixels = 1;
constexpr uint32_t kPaletteBytes = 768;
constexpr const char *kRawTruncated = "The raw frame file is truncated.";

uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class RawSource final : public FrameSource {
 public:
  RawSource(FileHandle file, uint64_t size, uint32_t width, uint32_t height, uint32_t frames)
      : file_(std::move(file)), size_(size), width_(width), height_(height), frames_(frames),
        pixels_(size_t{width} * height) {}

  // The file is always read from its first frame (frames cannot be found without
  // reading those before them); the range is applied by reading and dropping.
  bool Position(uint32_t first, const SkipReport &) override {
    std::string error;
    SourceFrame dropped;
    for (uint32_t i = 0; i < first; ++i) {
      if (!Next(dropped, error)) return false;
    }
    return true;
  }

  bool Next(SourceFrame &frame, std::string &error) override {
    if (read_ >= frames_) {
      error = kRawTruncated;
      return false;
    }
    const uint64_t start = at_;
    for (;;) {
      uint8_t tag_bytes[4];
      if (!Take(tag_bytes, 4)) break;
      const uint32_t tag = Le32(tag_bytes);
      if (tag == kRawTagPalette) {
        if (!Take(palette_.data(), kPaletteBytes)) break;
        continue;
      }
      if (tag == kRawTagPixels && !Take(pixels_.data(), pixels_.size())) break;
      ++read_;
      frame.view = FrameView{pixels_.data(), static_cast<ptrdiff_t>(width_), width_, height_, 8, palette_.data()};
      frame.data_size = static_cast<uint32_t>(std::min<uint64_t>(at_ - start, UINT32_MAX));
      return true;
    }
    error = kRawTruncated;
    return false;
  }

  void Rewind() override {
    at_ = kRawHeaderBytes;
    std::fseek(file_.get(), kRawHeaderBytes, SEEK_SET);
    read_ = 0;
    std::memset(palette_.data(), 0, palette_.size());
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
  }

 private:
  bool Take(void *to, size_t bytes) {
    if (at_ > size_ || size_ - at_ < bytes) return false;
    if (std::fread(to, 1, bytes, file_.get()) != bytes) return false;
    at_ += bytes;
    return true;
  }

  FileHandle file_;
  uint64_t size_;
  uint32_t width_, height_, frames_;
  uint64_t at_ = kRawHeaderBytes;
  uint32_t read_ = 0;
  std::vector<uint8_t> pixels_;
  std::array<uint8_t, kPaletteBytes> palette_{};
};

}  // namespace

std::unique_ptr<FrameSource> OpenStill(const std::string &name, uint32_t type, SourceFacts &facts) {
  const auto kind = StillKindOf(type);
  if (!kind) return nullptr;
  if (!FileMayBeStill(name, *kind)) return nullptr;
  stills::StillImage image;
  std::string error;
  if (!stills::ReadStill(name, *kind, image, error)) return nullptr;
  const uint32_t limit = stills::MaxSide(*kind);
  if (image.width == 0 || image.height == 0 || image.width > limit || image.height > limit) return nullptr;
  facts.type = type;
  facts.kind_name = StillKindName(type);
  facts.name = name;
  facts.width = image.width;
  facts.height = image.height;
  facts.bits = image.bits <= 8 ? 8 : 24;
  facts.frames = 1;
  facts.rate_numerator = kStillRate;
  facts.rate_denominator = 1;
  return std::make_unique<StillSource>(std::move(image));
}

std::unique_ptr<FrameSource> OpenRaw(const std::string &name, SourceFacts &facts) {
  FileHandle file(std::fopen(name.c_str(), "rb"));
  if (!file) return nullptr;
  std::setvbuf(file.get(), nullptr, _IOFBF, 16384);
  std::error_code failed;
  const uint64_t size = std::filesystem::file_size(name, failed);
  uint8_t header[kRawHeaderBytes];
  if (failed || size < kRawHeaderBytes || std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
      Le32(header) != kRawMagic) {
    return nullptr;
  }
  const uint32_t frames = Le32(header + 4), width = Le32(header + 8), height = Le32(header + 12);
  const int32_t rate = static_cast<int32_t>(Le32(header + 16));
  // Every frame takes at least its 4-byte tag, and the frame buffer is only made for a
  // file that holds at least one whole frame of pixels.
  const uint64_t body = size - kRawHeaderBytes;
  if (width == 0 || height == 0 || width > kMaxSourceSide || height > kMaxSourceSide || frames == 0 ||
      frames > body / 4 || uint64_t{width} * height > body) {
    return nullptr;
  }
  facts.type = GFILE_TYPE_RAW;
  facts.kind_name = kKindRaw;
  facts.name = name;
  facts.width = width;
  facts.height = height;
  facts.bits = 8;
  facts.frames = frames;
  // A rate word of 0 defines no rate: the still rate stands in.
  if (rate > 0) {
    facts.rate_numerator = 100000;
    facts.rate_denominator = static_cast<uint32_t>(rate);
  } else if (rate < 0) {
    facts.rate_numerator = 1000;
    facts.rate_denominator = static_cast<uint32_t>(-static_cast<int64_t>(rate));
  } else {
    facts.rate_numerator = kStillRate;
    facts.rate_denominator = 1;
  }
  return std::make_unique<RawSource>(std::move(file), size, width, height, frames);
}

}  // namespace orv::gfile
