/*
 * Makes the mixer tests' input and measures their output. InputMovie builds a small two-track
 * movie from a fixed seed, and Parse splits a movie file into header, tables, audio packets and
 * video bytes for exact comparison. Tone supplies samples through the encoder's callback and
 * records how it was asked. DecodeTrack reads a track back through the public reader, and SnrDb
 * and MeanLevel judge those samples, since coded sound is not bit-exact.
 */
#include "mix_test_util.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sample_movies.h"
#include "zelmdec.h"

namespace zelm::testing {

std::vector<uint8_t> InputMovie(Revision revision, uint32_t video_flags) {
  MovieSpec spec;
  spec.revision = revision;
  spec.width = 40;
  spec.height = 24;
  spec.rate_num = 12;
  spec.rate_den = 1;
  spec.video_flags = video_flags;
  spec.capacity = kInputFrames + 3;  // room left over, as in a movie closed early
  spec.tracks = {{kTrackTransform | kTrack16Bit | 11025, kFirstId, 0},
                 {kTrackTransform | kTrackStereo | kTrack16Bit | 22050, kSecondId, 0}};
  std::mt19937 rng(17);
  const PlaneGeometry g = GeometryOf(spec.width, spec.height);
  const bool sign_magnitude = revision != Revision::kI;
  std::vector<FrameSpec> frames;
  for (uint32_t k = 0; k < kInputFrames; ++k) {
    FrameSpec f;
    // Key frames at 0, 4, 8 and so on, so both kinds of index entry occur.
    f.key = k % 4 == 0;
    if (video_flags & kVideoAlpha) f.alpha = MixedPlane(rng, g.luma_width, g.luma_height, f.key, sign_magnitude);
    f.y = MixedPlane(rng, g.luma_width, g.luma_height, f.key, sign_magnitude);
    if (!(video_flags & kVideoGrey)) {
      f.cr = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sign_magnitude);
      f.cb = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sign_magnitude);
    }
    for (uint32_t t = 0; t < 2; ++t) {
      std::vector<uint8_t> words;
      // Every third packet is empty, staggered between the tracks; the others are whole words of
      // filler that differ by frame and track. Frame 3 of track 1 gets 4 * 5 = 20 bytes, frame 1
      // of track 1 none.
      if ((k + t) % 3 != 2)
        for (uint32_t i = 0; i < 4 * (k + t + 1); ++i) words.push_back(static_cast<uint8_t>(31 * k + 7 * t + i));
      f.audio.push_back(words);
      f.audio_decoded.push_back(words.empty() ? 0 : 100 * (k + 1) + t);
    }
    frames.push_back(std::move(f));
  }
  return BuildMovie(spec, frames);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::string &path) { return std::ifstream(path).good(); }

// Any early return leaves ok unset with the fields filled so far, so callers check ok before
// trusting the rest.
Parsed Parse(const std::vector<uint8_t> &file) {
  Parsed p;
  if (file.size() < kHeaderBytes) return p;
  if (!ParseHeader(std::span<const uint8_t, kHeaderBytes>(file.data(), kHeaderBytes), p.header)) return p;
  const uint32_t n = p.header.track_count;
  if (FirstFrameOffset(n, p.header.index_capacity) > file.size()) return p;
  const uint8_t *at = file.data() + kTrackTableOffset;
  for (auto *array : {&p.tracks.largest_decoded, &p.tracks.format, &p.tracks.id})
    for (uint32_t t = 0; t < n; ++t, at += 4) array->push_back(LoadLe32(at));
  // One entry more than the capacity, because a record ends where the next entry starts.
  for (uint32_t k = 0; k <= p.header.index_capacity; ++k, at += 4) p.index.push_back(LoadLe32(at));
  for (uint32_t k = 0; k < p.header.frame_count; ++k) {
    const uint32_t start = p.index[k] & kIndexOffsetMask, end = p.index[k + 1] & kIndexOffsetMask;
    if (end < start || end > file.size()) return p;
    p.largest_record = std::max(p.largest_record, end - start);
    size_t pos = start;
    std::vector<std::vector<uint8_t>> packets;
    for (uint32_t t = 0; t < n; ++t) {
      if (pos + 4 > end) return p;
      const uint32_t size = LoadLe32(file.data() + pos);
      if (pos + 4 + size > end) return p;
      // The packet keeps its size word, so comparing packets compares the lengths too.
      packets.emplace_back(file.begin() + pos, file.begin() + pos + 4 + size);
      pos += 4 + size;
    }
    p.audio.push_back(std::move(packets));
    // Whatever follows the last audio packet is the frame's video.
    p.video.emplace_back(file.begin() + pos, file.begin() + end);
  }
  p.ok = true;
  return p;
}

// Multiplying before dividing keeps tenths exact: 22050 * 20 / 10 gives 44100 samples, two
// seconds.
Tone::Tone(uint32_t r, uint32_t tenths) : rate(r), pcm(r * tenths / 10) {
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
}

// Hands out a pointer to this object, so the Tone must stay where it is until the mix or encode is
// over.
ZelmTrackDesc Tone::Descriptor(uint32_t id) { return {id, rate, 16, 1, 0, this, &Tone::Samples}; }

// Gives what is left when asked for more, then 0. A 22050-sample tone read 4096 bytes at a time
// ends with 3140. The position is never rewound, so each use needs a new Tone.
uint32_t Tone::Samples(void *owner, void *user, void *buffer, uint32_t bytes) {
  auto &tone = *static_cast<Tone *>(user);
  tone.owners_seen.push_back(owner);
  const size_t left = tone.pcm.size() * 2 - tone.given;
  const auto n = static_cast<uint32_t>(std::min<size_t>(left, bytes));
  std::memcpy(buffer, reinterpret_cast<const uint8_t *>(tone.pcm.data()) + tone.given, n);
  tone.given += n;
  return n;
}

std::vector<int16_t> DecodeTrack(const std::string &path, uint32_t track) {
  std::vector<int16_t> out;
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  if (!r) return out;
  CVSetVideo(r, 0);
  CVTrack *t = CVTrackOpen(r, track);
  if (t) {
    std::vector<int16_t> buffer(1 << 20);
    for (uint32_t k = 0; k < r->frame_count; ++k) {
      const uint32_t bytes = CVTrackDecode(t, buffer.data());
      out.insert(out.end(), buffer.begin(), buffer.begin() + bytes / 2);
      CVNextFrame(r);
    }
    CVTrackClose(t);
  }
  CVClose(r);
  return out;
}

// Samples missing from got count as zero, so an empty decode scores 0 dB, while extra ones are
// ignored. The floor on the noise avoids dividing by zero when both are equal.
double SnrDb(const std::vector<int16_t> &want, const std::vector<int16_t> &got, size_t skip) {
  double signal = 0, noise = 0;
  for (size_t i = skip; i < want.size(); ++i) {
    const double w = want[i], g = i < got.size() ? got[i] : 0.0;
    signal += w * w;
    noise += (w - g) * (w - g);
  }
  return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// Divides by the requested range even if pcm ends sooner; an empty range gives 0.
double MeanLevel(const std::vector<int16_t> &pcm, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < pcm.size(); ++i) sum += std::abs(static_cast<double>(pcm[i]));
  return to > from ? sum / static_cast<double>(to - from) : 0;
}

}  // namespace zelm::testing
