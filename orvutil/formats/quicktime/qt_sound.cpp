/*
 * Reads one PCM sound track of a movie and converts it to unsigned 8-bit or signed 16-bit samples.
 * Open parses the movie and picks the track, and Setup turns its description into an encoding, a
 * frame size and a list of file chunks. Read needs all three: it maps a frame position to a chunk,
 * loads raw bytes and passes them through Convert.
 */
#include "orvutil/formats/quicktime/qt_sound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "orvutil/formats/quicktime/qt_format.h"

namespace orv::qt {

namespace {

// Version 2 (linear PCM) fields.
constexpr size_t kV2Bytes = 72;
constexpr size_t kV2RateOffset = 40;
constexpr size_t kV2ChannelsOffset = 48;
constexpr size_t kV2BitsOffset = 56;
constexpr size_t kV2FlagsOffset = 60;
// Sample frames read from the file at a time.
constexpr size_t kReadFrames = 4096;

// An "enda" atom anywhere in the description's extensions: 1 means little-endian.
bool SaysLittleEndian(const std::vector<uint8_t> &d) {
  // Scanning byte by byte finds the atom at whatever depth it is nested. The bound keeps the four
  // type bytes and the two value bytes inside the description.
  for (size_t i = kSoundEntryBytes; i + 6 <= d.size(); ++i) {
    if (Load32(&d[i]) == kEndianness) return Load16(&d[i + 4]) != 0;
  }
  return false;
}

int32_t ReadSample(const uint8_t *p, const PcmEncoding &e) {
  const uint32_t bytes = e.bits / 8;
  uint32_t v = 0;
  // Gathers the bytes most significant first from either order: little-endian 56 34 12 gives
  // 0x123456.
  for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[e.big_endian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
  if (e.is_float) {
    const float f = std::bit_cast<float>(v);
    // Full scale 1.0 becomes 32767; the factor 65536 then puts it in the upper half, where Convert
    // takes its 16 bits.
    const float scaled = std::nearbyint(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
    return static_cast<int32_t>(scaled) * 65536;  // as a 32-bit sample
  }
  v <<= 32 - e.bits;  // to the top of 32 bits
  // Flipping the top bit moves the unsigned midpoint to zero: 16-bit 0x8000 is 0x80000000 after
  // the shift and becomes 0.
  if (!e.is_signed) v ^= 0x80000000u;
  return static_cast<int32_t>(v);
}

}  // namespace

QtSound::QtSound(std::unique_ptr<formats::InputFile> file, Movie movie)
    : file_(std::move(file)), movie_(std::move(movie)) {}

std::unique_ptr<QtSound> QtSound::Open(const char *name, uint32_t nth, std::string &error) {
  // Set first, so that a failure without a message of its own reports a reading error.
  error = kErrorReading;
  auto file = formats::InputFile::Open(name);
  if (!file) return nullptr;
  Movie movie;
  if (!ReadMovie(*file, movie)) return nullptr;
  auto sound = std::make_unique<QtSound>(std::move(file), std::move(movie));
  const Track *track = FindTrack(sound->movie_, kSoundMedia, nth);
  if (!track) {
    error = kErrorNoSound;
    return nullptr;
  }
  if (!sound->Setup(*track, error)) return nullptr;
  error.clear();
  return sound;
}

bool QtSound::Setup(const Track &track, std::string &error) {
  const std::vector<uint8_t> &d = track.description;
  if (d.size() < kSoundEntryBytes) return false;
  const uint32_t version = Load16(&d[kSoundVersionOffset]);
  channels_ = Load16(&d[kSoundChannelsOffset]);
  encoding_.bits = Load16(&d[kSoundSampleSizeOffset]);
  // The rate is 16.16 fixed point and loses its fraction: 0xAC440000 gives 44100.
  rate_ = Load32(&d[kSoundRateOffset]) >> 16;
  const bool little = SaysLittleEndian(d);
  bool known = true;
  switch (track.format) {
    case kTwos:
    case kNone:
      break;
    case kSowt:
      encoding_.big_endian = false;
      break;
    case kRaw:
      encoding_.is_signed = false;
      known = encoding_.bits == 8;
      break;
    case kIn24:
    case kIn32:
    case kFloat32:
      encoding_.bits = track.format == kIn24 ? 24 : 32;
      encoding_.is_float = track.format == kFloat32;
      encoding_.big_endian = !little;
      break;
    case kLpcm: {
      if (version != 2 || d.size() < kV2Bytes) return false;
      const double rate = std::bit_cast<double>(Load64(&d[kV2RateOffset]));
      // The negated range also rejects NaN, which must not reach the integer conversion below.
      if (!(rate >= 1 && rate <= kMaxSampleRate)) return false;
      rate_ = static_cast<uint32_t>(rate);
      channels_ = Load32(&d[kV2ChannelsOffset]);
      encoding_.bits = Load32(&d[kV2BitsOffset]);
      const uint32_t flags = Load32(&d[kV2FlagsOffset]);
      encoding_.is_float = (flags & kLpcmFloat) != 0;
      encoding_.big_endian = (flags & kLpcmBigEndian) != 0;
      encoding_.is_signed = (flags & kLpcmSigned) != 0 || encoding_.is_float;
      known = !encoding_.is_float || encoding_.bits == 32;
      break;
    }
    default:
      known = false;
      break;
  }
  if (!known) {
    char code[12];
    TypeText(track.format, code);
    char line[96];
    std::snprintf(line, sizeof line, kUnsupportedSound, code);
    error = line;
    return false;
  }
  if (encoding_.bits == 8) encoding_.big_endian = true;  // one byte: no order
  const bool bits_ok = encoding_.bits == 8 || encoding_.bits == 16 || encoding_.bits == 24 || encoding_.bits == 32;
  // Must come before the frame size is used: ExpandSoundChunks divides by it, so it may not be 0.
  // These limits keep it between 1 and 32 bytes.
  if (!bits_ok || channels_ == 0 || channels_ > kMaxChannels || rate_ == 0 || rate_ > kMaxSampleRate) return false;
  frame_bytes_ = channels_ * encoding_.bits / 8;
  if (!ExpandSoundChunks(track, frame_bytes_, file_->size(), chunks_)) return false;
  total_frames_ = chunks_.empty() ? 0 : chunks_.back().first_frame + chunks_.back().frames;
  return true;
}

uint32_t QtSound::video_frame_count() const {
  const Track *video = FindTrack(movie_, kVideoMedia, 0);
  return video ? video->sample_count : 0;
}

void QtSound::Convert(const uint8_t *in, uint8_t *out, size_t samples) const {
  const uint32_t step = encoding_.bits / 8;
  if (encoding_.bits == 8) {
    // Signed bytes become unsigned by flipping the top bit: -128 (0x80) becomes 0, and 0 becomes
    // 128.
    for (size_t i = 0; i < samples; ++i) out[i] = encoding_.is_signed ? static_cast<uint8_t>(in[i] ^ 0x80) : in[i];
    return;
  }
  for (size_t i = 0; i < samples; ++i) {
    // Low bits are cut off, not rounded: 24-bit 0x123456 gives 0x1234, stored as 34 12.
    const uint32_t v = static_cast<uint32_t>(ReadSample(in + i * step, encoding_)) >> 16;
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

size_t QtSound::Read(uint64_t frame, uint8_t *out, size_t count) {
  size_t made = 0;
  // Finds the first chunk that starts after the frame, then steps back one. With chunks starting
  // at 0 and 100, frame 100 lands in the second. A frame past the end lands in the last chunk, and
  // the loop then leaves the list with nothing made.
  auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), frame,
                                [](uint64_t f, const SoundChunk &c) { return f < c.first_frame; });
  if (chunk == chunks_.begin()) return 0;
  --chunk;
  const uint32_t out_bytes = output_frame_bytes();
  while (made < count && chunk != chunks_.end()) {
    const uint64_t inside = frame - chunk->first_frame;
    if (inside >= chunk->frames) {
      ++chunk;
      continue;
    }
    // Each pass stays inside one chunk and the buffer limit: 10000 frames of one chunk are read as
    // 4096, 4096 and 1808.
    const size_t take = static_cast<size_t>(std::min<uint64_t>({chunk->frames - inside, count - made, kReadFrames}));
    raw_.resize(take * frame_bytes_);
    // A failed read keeps the frames already converted, so the caller gets a short count.
    if (!file_->ReadAt(chunk->offset + inside * frame_bytes_, raw_.data(), raw_.size())) break;
    Convert(raw_.data(), out + made * out_bytes, take * channels_);
    made += take;
    frame += take;
  }
  return made;
}

}  // namespace orv::qt
