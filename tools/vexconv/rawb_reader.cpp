// Reading raw frame files. Nothing in the file is trusted: the size is checked
// before anything is allocated, and a file that ends early is an error, not a crash.
#include "platform/endian.h"
#include "vexconv/rawb_reader.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>

#include "vex/encoder/encoder.h"

namespace vexconv {
namespace {

constexpr std::array<char, 4> kMagic{'R', 'A', 'W', 'B'};
constexpr uint32_t kTagPalette = 0;
constexpr uint32_t kTagPixels = 1;
constexpr uint64_t kHeaderBytes = 20;
constexpr uint64_t kTagBytes = 4;

using orv::platform::LoadLe32;

}  // namespace

std::unique_ptr<RawbReader> RawbReader::Open(const std::string &name, std::string &error) {
  auto r = std::make_unique<RawbReader>(Key{});
  r->name_ = name;
  r->file_.reset(std::fopen(name.c_str(), "rb"));
  if (!r->file_) {
    error = "cannot open " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fileno(r->file_.get()), &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  r->left_ = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  std::array<uint8_t, kHeaderBytes> header{};
  if (!r->Read(header.data(), header.size()) || std::memcmp(header.data(), kMagic.data(), 4) != 0) {
    error = name + " is not a raw frame file (no \"RAWB\" header)";
    return nullptr;
  }
  r->frame_count_ = LoadLe32(&header[4]);
  r->width_ = LoadLe32(&header[8]);
  r->height_ = LoadLe32(&header[12]);
  const auto rate = static_cast<int32_t>(LoadLe32(&header[16]));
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
  // Every frame takes at least its tag: a header that promises more frames than the
  // file can hold is refused before anything is allocated.
  if (r->frame_count_ > r->left_ / kTagBytes) {
    error = name + " claims " + std::to_string(r->frame_count_) + " frames but its " +
            std::to_string(r->left_ + kHeaderBytes) + " bytes cannot hold them";
    return nullptr;
  }
  // A positive word is the frame time in 10-microsecond units, a negative one the
  // negated milliseconds per frame: the palette-video word with the sign turned.
  // The file's 0 gives no rate at all.
  r->frame_rate_ = rate == INT32_MIN ? 0 : -rate;
  return r;
}

bool RawbReader::Read(void *to, size_t bytes) {
  if (bytes > left_) return false;
  if (std::fread(to, 1, bytes, file_.get()) != bytes) return false;
  left_ -= bytes;
  return true;
}

bool RawbReader::Next(std::string &error) {
  const std::string where = name_ + " ends inside frame " + std::to_string(frames_read_ + 1) + " of " +
                            std::to_string(frame_count_);
  for (;;) {
    std::array<uint8_t, 4> tag{};
    if (!Read(tag.data(), tag.size())) {
      error = where;
      return false;
    }
    const uint32_t t = LoadLe32(tag.data());
    if (t == kTagPalette) {
      if (!Read(palette_.data(), palette_.size())) {
        error = where;
        return false;
      }
      continue;
    }
    // The picture is allocated only when the file holds it, or when a frame repeats
    // the black picture the file starts with.
    const size_t picture = static_cast<size_t>(width_) * height_;
    if (t == kTagPixels) {
      if (left_ < picture) {
        error = where;
        return false;
      }
      pixels_.resize(picture);
      if (!Read(pixels_.data(), pixels_.size())) {
        error = where;
        return false;
      }
    } else if (pixels_.empty()) {
      pixels_.assign(picture, 0);
    }
    ++frames_read_;
    return true;
  }
}

}  // namespace vexconv
