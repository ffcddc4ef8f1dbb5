// Reading raw frame files. Nothing in the file is trusted: the size is checked
// before anything is allocated, and a file that ends early is an error, not a crash.
#include "vexconv/rawb_reader.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "vex/encoder/encoder.h"

namespace vexconv {
namespace {

constexpr std::array<char, 4> kMagic{'R', 'A', 'W', 'B'};
constexpr uint32_t kTagPalette = 0;
constexpr uint32_t kTagPixels = 1;

uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

std::unique_ptr<RawbReader> RawbReader::Open(const std::string &name, std::string &error) {
  auto r = std::make_unique<RawbReader>(Key{});
  r->name_ = name;
  r->file_.reset(std::fopen(name.c_str(), "rb"));
  if (!r->file_) {
    error = "cannot open " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  std::array<uint8_t, 20> header{};
  if (!r->Read(header.data(), header.size()) || std::memcmp(header.data(), kMagic.data(), 4) != 0) {
    error = name + " is not a raw frame file (no \"RAWB\" header)";
    return nullptr;
  }
  r->frame_count_ = Le32(&header[4]);
  r->width_ = Le32(&header[8]);
  r->height_ = Le32(&header[12]);
  const auto rate = static_cast<int32_t>(Le32(&header[16]));
  if (r->frame_count_ == 0) {
    error = name + " holds no frames";
    return nullptr;
  }
  if (r->width_ == 0 || r->height_ == 0) {
    error = name + " has an empty frame size (" + std::to_string(r->width_) + "x" + std::to_string(r->height_) + ")";
    return nullptr;
  }
  if (r->width_ > vexenc::kMaxSide || r->height_ > vexenc::kMaxSide) {
    error = name + " has a frame size of " + std::to_string(r->width_) + "x" + std::to_string(r->height_) +
            ", above " + std::to_string(vexenc::kMaxSide) + "x" + std::to_string(vexenc::kMaxSide);
    return nullptr;
  }
  // A positive word is the frame time in 10-microsecond units, a negative one the
  // negated milliseconds per frame: the palette-video word with the sign turned.
  // The file's 0 gives no rate at all.
  r->frame_rate_ = rate == INT32_MIN ? 0 : -rate;
  r->pixels_.assign(static_cast<size_t>(r->width_) * r->height_, 0);
  return r;
}

bool RawbReader::Read(void *to, size_t bytes) { return std::fread(to, 1, bytes, file_.get()) == bytes; }

bool RawbReader::Next(std::string &error) {
  const std::string where = name_ + " ends inside frame " + std::to_string(frames_read_ + 1) + " of " +
                            std::to_string(frame_count_);
  for (;;) {
    std::array<uint8_t, 4> tag{};
    if (!Read(tag.data(), tag.size())) {
      error = where;
      return false;
    }
    const uint32_t t = Le32(tag.data());
    if (t == kTagPalette) {
      if (!Read(palette_.data(), palette_.size())) {
        error = where;
        return false;
      }
      continue;
    }
    if (t == kTagPixels && !Read(pixels_.data(), pixels_.size())) {
      error = where;
      return false;
    }
    ++frames_read_;
    return true;
  }
}

}  // namespace vexconv
