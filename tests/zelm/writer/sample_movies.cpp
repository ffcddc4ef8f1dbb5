/*
 * Fills planes with random blocks through PlaneWriter, encodes a sine tone as audio, and joins
 * both into frames for BuildMovie. One generator feeds all planes of a movie in turn, so an added
 * plane or draw changes what comes after it. The two movie functions differ in how they deal out
 * the coded audio frames: by a fixed number per video frame, or by the time at which each one
 * starts.
 */
#include "sample_movies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plane_writer.h"
#include "taudio.h"

namespace zelm::testing {
namespace {

uint8_t Byte(std::mt19937 &rng) { return static_cast<uint8_t>(rng()); }

Coefficients SomeCoefficients(std::mt19937 &rng) {
  Coefficients c{};
  // Position 0 is left out because the caller passes that coefficient as dc. Up to seven values
  // from -30 to 30 are placed, and a repeated position overwrites the earlier one.
  for (uint32_t k = 0, n = rng() % 8; k < n; ++k) c[1 + rng() % 63] = static_cast<int32_t>(rng() % 61) - 30;
  return c;
}

std::vector<RunPiece> SomeRuns(std::mt19937 &rng) {
  std::vector<RunPiece> pieces;
  for (uint32_t i = 0; i < 64;) {
    // The length is cut so that the pieces end at exactly 64: a draw of 9 at position 60 becomes
    // 4. At 63 the piece has one colour, as Run() sends nothing else there.
    const uint32_t len = i == 63 ? 1 : std::min<uint32_t>(1 + rng() % 16, 64 - i);
    const bool single = i == 63 || rng() % 3 != 0;
    std::vector<uint8_t> colours(single ? 1 : len);
    for (auto &c : colours) c = Byte(rng);
    pieces.push_back({len, single, colours});
    i += len;
  }
  return pieces;
}

// One ordinary block (or a scaled block's sub-block) of the given type.
void Block(std::mt19937 &rng, PlaneWriter &w, BlockType type) {
  auto offset = [&] { return static_cast<int32_t>(rng() % 31) - 15; };
  switch (type) {
    case BlockType::kSkip: w.Skip(); break;
    case BlockType::kMotion: w.Motion(offset(), offset()); break;
    case BlockType::kRun: w.Run(rng() % 16, SomeRuns(rng)); break;
    case BlockType::kResidue: {
      std::array<int32_t, 64> r{};
      for (uint32_t k = 0, n = rng() % 6; k < n; ++k) r[rng() % 64] = static_cast<int32_t>(rng() % 41) - 20;
      w.Residue(offset(), offset(), r, 1 + rng() % 128);
      break;
    }
    case BlockType::kIntra: w.Intra(static_cast<int16_t>(rng() % 2048), SomeCoefficients(rng), rng() % 16); break;
    case BlockType::kFill: w.Fill(Byte(rng)); break;
    case BlockType::kInter:
      w.Inter(offset(), offset(), static_cast<int16_t>(rng() % 201) - 100, SomeCoefficients(rng), rng() % 16);
      break;
    case BlockType::kPattern: {
      std::array<uint8_t, 8> rows;
      for (auto &r : rows) r = Byte(rng);
      w.Pattern(Byte(rng), Byte(rng), rows);
      break;
    }
    default: {
      std::array<uint8_t, 64> raw;
      for (auto &c : raw) c = Byte(rng);
      w.Raw(raw);
    }
  }
}

std::vector<std::vector<uint8_t>> ToneFrames(uint32_t rate, uint32_t samples, std::vector<uint32_t> *represented) {
  std::vector<int16_t> pcm(samples);
  for (uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(0.05 * i));
  std::vector<std::vector<uint8_t>> frames;
  TAEncoder *e = TAEncOpen(rate, 1);
  size_t given = 0;
  uint32_t full = 0;
  for (;;) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    // The input capacity less a sixteenth, so 4096 gives 3840; a frame that represents fewer bytes
    // than this is taken as the last.
    if (!full) full = capacity - capacity / 16;
    // Once the samples are used up take is 0, and the encoder is still called until it returns a
    // short frame.
    const auto take = static_cast<uint32_t>(std::min<size_t>(capacity, pcm.size() * 2 - given));
    std::memcpy(where, reinterpret_cast<const uint8_t *>(pcm.data()) + given, take);
    given += take;
    uint32_t length = 0, rep = 0;
    const auto *f = static_cast<const uint8_t *>(TAEncFrame(e, 2, take, &length, &rep));
    frames.emplace_back(f, f + length);
    represented->push_back(rep);
    if (rep < full) break;
  }
  TAEncClose(e);
  return frames;
}

}  // namespace

std::vector<uint8_t> MixedPlane(std::mt19937 &rng, uint32_t width, uint32_t height, bool key, bool sign_magnitude) {
  PlaneWriter w(width, height, {.sign_magnitude_colours = sign_magnitude, .fill_uniform_chunks = rng() % 2 == 0});
  for (auto &m : w.maps) {
    m.tree = static_cast<uint8_t>(rng() % 16);
    if (m.tree) std::shuffle(m.values.begin(), m.values.end(), rng);
  }
  static constexpr BlockType kKeyTypes[] = {BlockType::kRun, BlockType::kIntra, BlockType::kFill, BlockType::kPattern,
                                            BlockType::kRaw};
  static constexpr BlockType kSubTypes[] = {BlockType::kRun, BlockType::kIntra, BlockType::kFill,
                                            BlockType::kPattern, BlockType::kRaw, BlockType::kSkip};
  // Marks the left column of each scaled block of an even row. The odd row below calls
  // ScaledAgain() there, clears the mark and steps over two columns: a block at columns 2 and 3
  // sets entry 2, and the next row goes from 2 to 4. The width must be whole blocks.
  std::vector<bool> scaled_above(width / kBlockSize, false);
  for (uint32_t y = 0; y < height; y += kBlockSize) {
    const bool even = (y / kBlockSize) % 2 == 0;
    for (uint32_t x = 0; x < width;) {
      if (!even && scaled_above[x / kBlockSize]) {
        scaled_above[x / kBlockSize] = false;
        w.ScaledAgain();
        x += 2 * kBlockSize;
        continue;
      }
      // A scaled block needs a second column and the row below, where ScaledAgain() completes it.
      if (even && x + 16 <= width && y + 16 <= height && rng() % 10 == 0) {
        const BlockType sub = kSubTypes[rng() % 6];
        w.Scaled(sub);
        // A skipped sub-block takes no call; the other types must follow at once, while the writer
        // is waiting for them.
        if (sub != BlockType::kSkip) Block(rng, w, sub);
        scaled_above[x / kBlockSize] = true;
        x += 2 * kBlockSize;
        continue;
      }
      Block(rng, w, key ? kKeyTypes[rng() % 5] : static_cast<BlockType>(rng() % 10 == 1 ? 0 : rng() % 10));
      x += kBlockSize;
    }
  }
  return w.Finish();
}

std::vector<uint8_t> MixedMovie(uint32_t seed, MovieSpec spec, uint32_t frames, bool with_audio) {
  std::mt19937 rng(seed);
  const PlaneGeometry g = GeometryOf(spec.width, spec.height);
  const bool sm = spec.revision != Revision::kI;
  std::vector<uint32_t> represented;
  std::vector<std::vector<uint8_t>> tone;
  if (with_audio) {
    spec.tracks = {{kTrackTransform | kTrack16Bit | 11025, 1, 0}};
    tone = ToneFrames(11025, 11025 / 2, &represented);
  }
  std::vector<FrameSpec> out;
  size_t next_audio = 0;
  for (uint32_t k = 0; k < frames; ++k) {
    FrameSpec f;
    f.key = k % 4 == 0;
    if (spec.video_flags & kVideoAlpha) f.alpha = MixedPlane(rng, g.luma_width, g.luma_height, f.key, sm);
    f.y = MixedPlane(rng, g.luma_width, g.luma_height, f.key, sm);
    if (!(spec.video_flags & kVideoGrey)) {
      f.cr = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sm);
      f.cb = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sm);
    }
    if (with_audio) {
      std::vector<uint8_t> data;
      uint32_t decoded = 0;
      // The first frame carries three coded frames and later ones one each, so four video frames
      // take at most six. When the tone runs out the packet is empty, and coded frames left after
      // the last video frame are not used.
      for (size_t n = 0; n < (k == 0 ? 3u : 1u) && next_audio < tone.size(); ++n, ++next_audio) {
        data.insert(data.end(), tone[next_audio].begin(), tone[next_audio].end());
        decoded += represented[next_audio];
      }
      f.audio.push_back(data);
      f.audio_decoded.push_back(decoded);
    }
    out.push_back(std::move(f));
  }
  return BuildMovie(spec, out);
}

std::vector<uint8_t> MovieWithSound(uint32_t seed, MovieSpec spec, uint32_t frames, uint32_t rate) {
  std::mt19937 rng(seed);
  const PlaneGeometry g = GeometryOf(spec.width, spec.height);
  const bool sm = spec.revision != Revision::kI;
  spec.tracks = {{kTrackTransform | kTrack16Bit | rate, 1, 0}};
  // Computed in 64 bits and divided last: 60 frames at 30/1 and 22050 Hz give 44100 samples.
  const uint64_t samples = uint64_t{frames} * rate * spec.rate_den / spec.rate_num;
  std::vector<uint32_t> represented;
  const std::vector<std::vector<uint8_t>> tone = ToneFrames(rate, static_cast<uint32_t>(samples), &represented);
  std::vector<FrameSpec> out(frames);
  for (uint32_t k = 0; k < frames; ++k) {
    FrameSpec &f = out[k];
    f.key = k % 4 == 0;
    f.y = MixedPlane(rng, g.luma_width, g.luma_height, f.key, sm);
    f.cr = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sm);
    f.cb = MixedPlane(rng, g.chroma_width, g.chroma_height, f.key, sm);
    // Every frame gets an entry, so that audio[0] exists when the coded frames are dealt out
    // below.
    f.audio.emplace_back();
    f.audio_decoded.push_back(0);
  }
  uint64_t start = 0;  // the first sample of each coded frame
  for (size_t j = 0; j < tone.size(); ++j) {
    // A coded frame starting at sample 4410 of 22050 Hz goes to frame 6 at 30/1, as 4410 * 30 /
    // 22050 = 6. Those starting past the end go into the last frame, so there must be at least
    // one.
    const uint64_t k = std::min<uint64_t>(start * spec.rate_num / (uint64_t{rate} * spec.rate_den), frames - 1);
    out[k].audio[0].insert(out[k].audio[0].end(), tone[j].begin(), tone[j].end());
    out[k].audio_decoded[0] += represented[j];
    // Represented sizes are in bytes, two for each mono sample.
    start += represented[j] / 2;
  }
  return BuildMovie(spec, out);
}

}  // namespace zelm::testing
