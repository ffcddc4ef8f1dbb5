/*
 * Reads planar YUV frames from a Y4M file and turns them into 32-bit pixels. Open parses the
 * header line, walks all frames to count them and check their lengths, then seeks back to the
 * first marker and sizes the three planes. After that each Next overwrites the planes with one
 * frame, and ToPixels and luma work from whatever they hold, so a successful Next has to come
 * first. ReadMarker serves both the walk and Next, and both need the file to stand at a marker.
 */
#include "zelmconv/y4m_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace zelmconv {
namespace {

constexpr char kMagic[] = "YUV4MPEG2";
constexpr char kFrameMarker[] = "FRAME";
// Bounds the memory and time spent on a file that has no newline.
constexpr size_t kMaxHeaderLine = 4096;
// Keeps frame sizes manageable: 16384 x 16384 in 4:4:4 is 805306368 bytes, which still fits a
// 32-bit long when Open seeks.
constexpr uint32_t kMaxSide = 16384;

// One line up to '\n' (not included); false at end of file or when it runs too long.
bool ReadLine(std::FILE *f, std::string &line) {
  // On failure the text read so far stays in line; ReadMarker relies on that to tell the end of
  // the file from a broken marker.
  line.clear();
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') return true;
    if (line.size() >= kMaxHeaderLine) return false;
    line.push_back(static_cast<char>(c));
  }
  return false;
}

bool ParseNumber(const std::string &text, uint32_t &value) {
  // Nine digits at most, so the largest value, 999999999, fits 32 bits and stoul can't throw.
  // Signs, spaces and empty text are refused.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::unique_ptr<Y4mReader> Y4mReader::Open(const std::string &name, std::string &error) {
  auto r = std::unique_ptr<Y4mReader>(new Y4mReader());
  r->name_ = name;
  r->file_.reset(std::fopen(name.c_str(), "rb"));
  if (!r->file_) {
    error = name + ": cannot be read";
    return nullptr;
  }
  std::string line;
  // sizeof counts the closing zero, hence the - 1. The signature must end the line or be followed
  // by a space, so "YUV4MPEG2X" is refused.
  if (!ReadLine(r->file_.get(), line) || line.rfind(kMagic, 0) != 0 ||
      (line.size() > sizeof kMagic - 1 && line[sizeof kMagic - 1] != ' ')) {
    error = name + ": not a YUV4MPEG2 file";
    return nullptr;
  }
  if (!r->ParseHeader(line, error)) return nullptr;
  r->first_frame_ = std::ftell(r->file_.get());
  const uint64_t luma = uint64_t{r->width_} * r->height_;
  // Odd sides round up in 4:2:0. A 5x3 frame has 15 luma bytes and 3 x 2 = 6 in each chroma plane,
  // 27 in all.
  const uint64_t chroma = r->chroma_444_ ? luma : uint64_t{(r->width_ + 1) / 2} * ((r->height_ + 1) / 2);
  const uint64_t frame_bytes = luma + 2 * chroma;
  // Count the frames and check every marker and frame length before anything is made.
  for (;;) {
    // False with an empty error is the clean end of the file and ends the walk; false with a
    // message is a broken marker.
    if (!r->ReadMarker(error)) {
      if (!error.empty()) return nullptr;
      break;
    }
    // Seeking past the end of a file can succeed, so the walk stops one byte short and reads the
    // frame's last byte to prove that it is there.
    if (std::fseek(r->file_.get(), static_cast<long>(frame_bytes) - 1, SEEK_CUR) != 0 ||
        std::fgetc(r->file_.get()) == EOF) {
      error = name + ": frame " + std::to_string(r->frame_count_ + 1) + " is cut short";
      return nullptr;
    }
    ++r->frame_count_;
  }
  if (r->frame_count_ == 0) {
    error = name + ": holds no frame";
    return nullptr;
  }
  std::fseek(r->file_.get(), r->first_frame_, SEEK_SET);
  r->y_.resize(luma);
  r->u_.resize(chroma);
  r->v_.resize(chroma);
  return r;
}

bool Y4mReader::ParseHeader(const std::string &line, std::string &error) {
  // Splitting on whitespace never yields an empty tag, so tag[0] and substr(1) are valid below.
  std::istringstream tags(line.substr(sizeof kMagic - 1));
  for (std::string tag; tags >> tag;) {
    const std::string value = tag.substr(1);
    switch (tag[0]) {
      case 'W':
        if (!ParseNumber(value, width_)) error = name_ + ": bad width";
        break;
      case 'H':
        if (!ParseNumber(value, height_)) error = name_ + ": bad height";
        break;
      case 'F': {
        // The rate is a fraction: F30000:1001 sets 30000 and 1001. A zero in either part is
        // refused; without an F tag the default 25:1 stands.
        const auto colon = value.find(':');
        if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), rate_num_) ||
            !ParseNumber(value.substr(colon + 1), rate_den_) || rate_num_ == 0 || rate_den_ == 0)
          error = name_ + ": bad frame rate";
        break;
      }
      case 'C':
        // The 4:2:0 variants differ in where chroma samples sit, which the conversion doesn't take
        // into account, so they share one path.
        if (value == "420jpeg" || value == "420" || value == "420mpeg2" || value == "420paldv") {
          chroma_444_ = false;
        } else if (value == "444") {
          chroma_444_ = true;
        } else {
          error = name_ + ": colour space C" + value + " is not taken (8-bit 4:2:0 or 4:4:4 only)";
        }
        break;
      case 'X':
        if (value == "COLORRANGE=FULL") full_range_ = true;
        break;
      default:
        break;  // interlacing, aspect and comments do not change the pixels
    }
    if (!error.empty()) return false;
  }
  // Both sides start at zero, so this also catches a missing W or H tag.
  if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide) {
    error = name_ + ": no usable frame size";
    return false;
  }
  return true;
}

bool Y4mReader::ReadMarker(std::string &error) {
  std::string line;
  const bool whole = ReadLine(file_.get(), line);
  if (!whole && line.empty()) return false;  // the end of the file
  if (!whole || line.rfind(kFrameMarker, 0) != 0 ||
      (line.size() > sizeof kFrameMarker - 1 && line[sizeof kFrameMarker - 1] != ' ')) {
    error = name_ + ": broken FRAME marker before frame " + std::to_string(frame_count_ + 1);
    return false;
  }
  return true;
}

bool Y4mReader::Next(std::string &error) {
  std::FILE *f = file_.get();
  if (!ReadMarker(error) || std::fread(y_.data(), 1, y_.size(), f) != y_.size() ||
      std::fread(u_.data(), 1, u_.size(), f) != u_.size() || std::fread(v_.data(), 1, v_.size(), f) != v_.size()) {
    // ReadMarker leaves error empty at the end of the file, so running out of frames is reported
    // here as well. The caller passes an empty error in.
    if (error.empty()) error = name_ + ": a frame is cut short";
    return false;
  }
  return true;
}

void Y4mReader::ToPixels(std::vector<uint32_t> &pixels) const {
  pixels.resize(size_t{width_} * height_);
  const uint32_t cw = chroma_444_ ? width_ : (width_ + 1) / 2;
  // BT.601: limited range scales luma from 16..235 and chroma from 16..240.
  const double ys = full_range_ ? 1.0 : 255.0 / 219.0, cs = full_range_ ? 1.0 : 255.0 / 224.0;
  const double y0 = full_range_ ? 0 : 16;
  for (uint32_t y = 0; y < height_; ++y)
    for (uint32_t x = 0; x < width_; ++x) {
      // In 4:2:0 one chroma sample serves a 2x2 block, without interpolation. In a frame 8 wide,
      // cw is 4 and pixel x = 5, y = 3 uses index 1 * 4 + 2 = 6.
      const size_t c = chroma_444_ ? size_t{y} * width_ + x : size_t{y / 2} * cw + x / 2;
      // In limited range 16 maps to 0 and 235 to 219 * 255 / 219 = 255; values beyond those are
      // left for Clamp to cut off.
      const double l = (y_[size_t{y} * width_ + x] - y0) * ys;
      const double cb = (u_[c] - 128.0) * cs, cr = (v_[c] - 128.0) * cs;
      const uint8_t r = Clamp(l + 1.402 * cr), g = Clamp(l - 0.344136 * cb - 0.714136 * cr),
                    b = Clamp(l + 1.772 * cb);
      pixels[size_t{y} * width_ + x] = 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    }
}

}  // namespace zelmconv
