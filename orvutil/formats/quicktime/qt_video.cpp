/*
 * Turns a movie's video track into evenly spaced frames. Open parses the movie, and Setup checks
 * the format and size, expands the sample tables and prepares the palette. Render converts a frame
 * number to movie time, then to the track's media time, and asks the sample clock which sample is
 * showing; that sample goes to the JPEG decoder or to DrawRaw. Frame numbers therefore need not
 * match sample numbers. FrameDataSize picks its sample the same way, so both must change together.
 */
#include "orvutil/formats/quicktime/qt_video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvutil/formats/quicktime/qt_format.h"

namespace orv::qt {

namespace {

// These offsets count from the entry's size field, so they include the 16-byte entry header.
constexpr uint32_t kDepthOffset = 82;
constexpr uint32_t kColourTableIdOffset = 84;
constexpr uint32_t kWidthOffset = 32;
constexpr uint32_t kHeightOffset = 34;
// A compressed sample may be larger than its picture's pixels, but not by much.
constexpr uint64_t kSampleSlack = 65536;

// The standard 256-colour table: a 6 x 6 x 6 cube from white down (black left out),
// ramps of red, green, blue and grey without the cube's levels, then black.
std::array<uint32_t, 256> StandardPalette() {
  std::array<uint32_t, 256> table{};
  constexpr uint32_t kCube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  constexpr uint32_t kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  // Blue changes fastest: entry 1 is 0xFFFFCC and entry 214 is 0x000033. Stopping at 215 skips the
  // cube's black, which goes into entry 255.
  for (uint32_t i = 0; i < 215; ++i) table[i] = kCube[i / 36] << 16 | kCube[i / 6 % 6] << 8 | kCube[i % 6];
  for (uint32_t i = 0; i < 10; ++i) {
    table[215 + i] = kRamp[i] << 16;
    table[225 + i] = kRamp[i] << 8;
    table[235 + i] = kRamp[i];
    table[245 + i] = kRamp[i] * 0x010101u;
  }
  table[255] = 0;
  return table;
}

// The bytes of a sound track's data. Old uncompressed descriptions count one sample
// per sample frame with a nominal size of 1; their frames are channels x bits / 8.
uint64_t SoundDataBytes(const Track &t) {
  if (t.constant_sample_size > 1) return static_cast<uint64_t>(t.constant_sample_size) * t.sample_count;
  if (t.constant_sample_size == 1) {
    const std::vector<uint8_t> &d = t.description;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes per frame. A short description counts as 1.
    const uint32_t frame_bytes = d.size() >= kSoundEntryBytes ? Load16(&d[kSoundChannelsOffset]) * Load16(&d[kSoundSampleSizeOffset]) / 8 : 1;
    return static_cast<uint64_t>(std::max(frame_bytes, 1u)) * t.sample_count;
  }
  uint64_t sum = 0;
  for (uint32_t s : t.sample_sizes) sum += s;
  return sum;
}

}  // namespace

QtVideo::QtVideo(std::unique_ptr<formats::InputFile> file, Movie movie)
    : file_(std::move(file)), movie_(std::move(movie)) {}

std::unique_ptr<QtVideo> QtVideo::Open(const char *name, std::string &error) {
  error = kErrorReading;
  auto file = formats::InputFile::Open(name);
  if (!file) return nullptr;
  Movie movie;
  if (!ReadMovie(*file, movie)) return nullptr;
  auto video = std::make_unique<QtVideo>(std::move(file), std::move(movie));
  if (!video->Setup(error)) return nullptr;
  error.clear();
  return video;
}

bool QtVideo::Setup(std::string &error) {
  // The pointer refers into movie_, so movie_ must not be replaced or its tracks changed while
  // this object lives.
  track_ = FindTrack(movie_, kVideoMedia, 0);
  if (!track_) {
    error = kErrorNoVideo;
    return false;
  }
  const std::vector<uint8_t> &d = track_->description;
  const uint32_t format = track_->format;
  jpeg_ = format == kJpeg || format == kMotionJpegA || format == kMatroxJpeg;
  // With a shorter description the fields stay 0: a raw track is then refused as unsupported, and
  // a JPEG track fails the size check below.
  if (d.size() >= kVideoEntryBytes) {
    width_ = Load16(&d[kWidthOffset]);
    height_ = Load16(&d[kHeightOffset]);
    raw_bits_ = Load16(&d[kDepthOffset]);
  }
  const bool raw_ok = format == kRaw && (raw_bits_ == 8 || raw_bits_ == 16 || raw_bits_ == 24 || raw_bits_ == 32);
  if (!jpeg_ && !raw_ok) {
    char code[12];
    TypeText(format, code);
    char line[96];
    std::snprintf(line, sizeof line, kUnsupportedVideo, code);
    error = line;
    return false;
  }
  // Bounds the picture by the file's size, so a tiny file cannot claim a huge one: 1000 bytes
  // allow 64000 pixels.
  const uint64_t pixel_limit = std::max(kMinPixelLimit, file_->size() * kMaxPixelsPerFileByte);
  if (width_ == 0 || height_ == 0 || width_ > kMaxDimension || height_ > kMaxDimension ||
      static_cast<uint64_t>(width_) * height_ > pixel_limit || movie_.duration == 0) {
    return false;
  }
  // An empty list must fail here, because FrameTime and FrameDataSize divide by the frame count.
  if (!ExpandSamples(*track_, file_->size(), samples_) || samples_.empty()) return false;
  clock_ = SampleClock(*track_);
  depth_ = raw_bits_ <= 8 && !jpeg_ ? 8 : 32;
  if (depth_ == 8) ReadColourTable();
  for (const Track &t : movie_.tracks) {
    if (t.media_type != kSoundMedia || !t.enabled) continue;
    sound_bytes_ += SoundDataBytes(t);
  }
  return true;
}

// An 8-bit description carries its colour table when the table id is 0; entries are
// 16-bit red, green, blue of which the high bytes count.
void QtVideo::ReadColourTable() {
  palette_ = StandardPalette();
  const std::vector<uint8_t> &d = track_->description;
  // The id can be read before the length test because depth 8 is set only when Setup found a full
  // 86-byte entry. A non-zero id keeps the standard palette.
  if (static_cast<int16_t>(Load16(&d[kColourTableIdOffset])) != 0 || d.size() < kVideoEntryBytes + 8) return;
  const uint8_t *table = &d[kVideoEntryBytes];
  const bool positional = (Load16(table + 4) & 0x8000) != 0;
  // The stored number is the last index, so 255 means 256 entries. It is cut to the 8-byte entries
  // that really follow the table's 8-byte header.
  const uint32_t count = std::min<uint32_t>(Load16(table + 6) + 1u, static_cast<uint32_t>((d.size() - kVideoEntryBytes - 8) / 8));
  palette_.fill(0);  // entries beyond those given are cleared
  for (uint32_t i = 0; i < count && i < 256; ++i) {
    const uint8_t *e = table + 8 + 8 * i;
    // With the flag set, entries go by position; otherwise each names its own slot, and a later
    // duplicate replaces an earlier one.
    const uint32_t slot = positional ? i : Load16(e) & 0xFF;
    palette_[slot] = static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[4]) << 8 | e[6];
  }
}

bool QtVideo::has_sound() const { return FindTrack(movie_, kSoundMedia, 0) != nullptr; }

// Multiplying before dividing keeps the precision: with 10 frames and a duration of 600, frame 3
// starts at 180.
uint64_t QtVideo::FrameTime(uint32_t frame) const { return static_cast<uint64_t>(frame) * movie_.duration / frame_count(); }

bool QtVideo::Render(uint32_t frame, uint8_t *rows, uint32_t pitch) {
  // Rescales from movie units to track units: time 180 at 600 per second is 9000 at 30000 per
  // second.
  const uint64_t media_time = FrameTime(frame) * track_->time_scale / movie_.time_scale;
  const SampleRef &ref = samples_[std::min<uint32_t>(clock_.SampleAt(media_time), frame_count() - 1)];
  const uint64_t limit = static_cast<uint64_t>(width_) * height_ * 4 + kSampleSlack;
  // Size 0 marks a sample that ExpandSamples could not place in the file. The upper limit is
  // tested before the buffer grows.
  if (ref.size == 0 || ref.size > limit) return false;
  sample_.resize(ref.size + 16);
  if (!file_->ReadAt(ref.offset, sample_.data(), ref.size)) return false;
  // The buffer is reused between frames, so the 16 bytes after the data are cleared each time. The
  // size passed on does not include them.
  std::fill(sample_.end() - 16, sample_.end(), 0);
  if (jpeg_) {
    return decoder_.Decode(std::span<const uint8_t>(sample_.data(), ref.size), reinterpret_cast<uint32_t *>(rows),
                           width_, height_);
  }
  return DrawRaw(sample_.data(), ref.size, rows, pitch);
}

// Raw rows are as long as the sample divided by the height (writers pad them).
bool QtVideo::DrawRaw(const uint8_t *data, uint32_t size, uint8_t *rows, uint32_t pitch) const {
  const uint32_t bytes = raw_bits_ / 8;
  // For 8-bit rows of width 101, a sample of 1040 bytes and height 10 gives a pitch of 104, so 3
  // padding bytes are skipped per row.
  const uint32_t source_pitch = size / height_;
  if (source_pitch < width_ * bytes) return false;
  for (uint32_t y = 0; y < height_; ++y) {
    const uint8_t *in = data + static_cast<size_t>(y) * source_pitch;
    uint8_t *row = rows + static_cast<size_t>(y) * pitch;
    auto *out = reinterpret_cast<uint32_t *>(row);
    switch (raw_bits_) {
      case 8:
        std::memcpy(row, in, width_);
        break;
      case 16:
        for (uint32_t x = 0; x < width_; ++x) {
          const uint32_t p = Load16(in + 2 * x);
          const uint32_t r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
          // Repeating the top bits in the low ones stretches 5 bits to the full 8: 31 becomes 255
          // and 16 becomes 132. The pixel's top bit is ignored.
          out[x] = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
        }
        break;
      case 24:
        for (uint32_t x = 0; x < width_; ++x) out[x] = in[3 * x] << 16 | in[3 * x + 1] << 8 | in[3 * x + 2];
        break;
      default:
        // The first byte of each 32-bit pixel is skipped; red, green and blue follow it.
        for (uint32_t x = 0; x < width_; ++x) out[x] = in[4 * x + 1] << 16 | in[4 * x + 2] << 8 | in[4 * x + 3];
        break;
    }
  }
  return true;
}

uint32_t QtVideo::FrameDataSize(uint32_t frame) const {
  const uint64_t media_time = FrameTime(frame) * track_->time_scale / movie_.time_scale;
  const uint64_t video = samples_[std::min<uint32_t>(clock_.SampleAt(media_time), frame_count() - 1)].size;
  // Sound is spread evenly: 100000 bytes over 100 frames add 1000 to each. The sum is capped to
  // fit 32 bits.
  return static_cast<uint32_t>(std::min<uint64_t>(video + sound_bytes_ / frame_count(), UINT32_MAX));
}

}  // namespace orv::qt
