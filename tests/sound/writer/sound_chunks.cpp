/*
 * Builds test movies together with the exact sound bytes a decoder should give for them.
 * MakeSoundMovie generates tones with TestSignal, cuts them into equal shares, one per video
 * frame, and turns each share into a chunk body: plain bytes, a DpcmChunk, or frames from the
 * transform encoder. The expected bytes are the input itself for the first two codings and the
 * output of a decoder run alongside for the third. Encoder, decoder and the count of fed bytes
 * carry over from frame to frame, so chunks have to be made in playing order.
 */
#include "sound_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "taudio.h"

namespace vexor::testing {
namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A byte tree over a set of values: halves split recursively, so every code is short.
struct ByteTree {
  // Filled by Write at each leaf and read back by DpcmPacket. A tree of one value gives it an
  // empty path, so its deltas take no bits.
  std::map<uint8_t, std::vector<uint8_t>> codes;  // value -> path bits
  // Writes a 1 bit and both halves for a branch, a 0 bit and the value for a leaf: {1, 2, 3} gets
  // the paths 0, 10 and 11. values must not be empty, as an empty list would recurse without end.
  void Write(BitWriter &w, const std::vector<uint8_t> &values, std::vector<uint8_t> &path) {
    if (values.size() == 1) {
      w.PutBit(0);
      w.Put(values[0], 8);
      codes[values[0]] = path;
      return;
    }
    w.PutBit(1);
    size_t half = values.size() / 2;
    path.push_back(0);
    Write(w, {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half)}, path);
    path.back() = 1;
    Write(w, {values.begin() + static_cast<std::ptrdiff_t>(half), values.end()}, path);
    path.pop_back();
  }
};

}  // namespace

// The rate is ORed in unmasked, so it must stay below bit 27 to leave the flags alone.
// Differential 16-bit mono at 22050 gives 0xE0005622.
uint32_t TrackFormat::TrackInfo() const {
  uint32_t info = (1u << 30) | rate;
  if (coding != Coding::kRaw) info |= 1u << 31;
  if (coding == Coding::kTransform) info |= 1u << 27;
  if (wide) info |= 1u << 29;
  if (stereo) info |= 1u << 28;
  return info;
}

// Works in two passes, because the trees precede the coded deltas and need the full set of delta
// values first.
std::vector<uint8_t> DpcmPacket(const std::vector<uint8_t> &pcm, bool stereo, bool wide) {
  const int channels = stereo ? 2 : 1;
  const size_t frame = static_cast<size_t>(channels) * (wide ? 2 : 1);
  const size_t frames = pcm.size() / frame;
  auto sample = [&](size_t f, int c) -> uint32_t {
    size_t at = f * frame + static_cast<size_t>(c) * (wide ? 2 : 1);
    return wide ? pcm[at] | pcm[at + 1] << 8 : pcm[at];
  };
  // Deltas per tree: 8-bit one per channel; 16-bit low and high per channel.
  const int trees = channels * (wide ? 2 : 1);
  std::vector<std::vector<uint8_t>> stream(static_cast<size_t>(trees));
  std::vector<std::set<uint8_t>> used(static_cast<size_t>(trees));
  for (size_t f = 1; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // The difference wraps at the sample width: from 250 to 3 in 8 bits it is 9, and 250 + 9
      // wraps back to 3. Wide deltas are split only after the subtraction, so the borrow is
      // already in the high byte.
      uint32_t d = (sample(f, c) - sample(f - 1, c)) & (wide ? 0xFFFF : 0xFF);
      int t = wide ? 2 * c : c;
      stream[static_cast<size_t>(t)].push_back(static_cast<uint8_t>(d));
      used[static_cast<size_t>(t)].insert(static_cast<uint8_t>(d));
      if (wide) {
        stream[static_cast<size_t>(t + 1)].push_back(static_cast<uint8_t>(d >> 8));
        used[static_cast<size_t>(t + 1)].insert(static_cast<uint8_t>(d >> 8));
      }
    }
  }
  BitWriter w;
  w.PutBit(1);
  w.PutBit(stereo ? 1 : 0);
  w.PutBit(wide ? 1 : 0);
  std::vector<ByteTree> tree(static_cast<size_t>(trees));
  for (int t = 0; t < trees; ++t) {
    // With fewer than two sample frames there are no deltas; a 0 bit stands in for the tree, which
    // Write could not build from nothing.
    if (used[static_cast<size_t>(t)].empty()) {
      w.PutBit(0);
      continue;
    }
    w.PutBit(1);
    std::vector<uint8_t> values(used[static_cast<size_t>(t)].begin(), used[static_cast<size_t>(t)].end());
    std::vector<uint8_t> path;
    tree[static_cast<size_t>(t)].Write(w, values, path);
    w.PutBit(0);
  }
  if (frames > 0) {
    // Starting values go out last channel first and high byte first, unlike the deltas below,
    // which run from channel 0 and low byte first.
    for (int c = channels - 1; c >= 0; --c) {
      uint32_t s = sample(0, c);
      if (wide) w.Put(s >> 8, 8);
      w.Put(s & 0xFF, 8);
    }
  }
  // One read position per tree, since the streams were gathered apart but are interleaved again
  // here by frame, channel and byte.
  std::vector<size_t> next(static_cast<size_t>(trees), 0);
  for (size_t f = 1; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      for (int part = 0; part < (wide ? 2 : 1); ++part) {
        size_t t = static_cast<size_t>(wide ? 2 * c + part : c);
        for (uint8_t b : tree[t].codes.at(stream[t][next[t]++])) w.PutBit(b);
      }
    }
  }
  return w.Finish();
}

std::vector<uint8_t> DpcmChunk(const std::vector<uint8_t> &pcm, bool stereo, bool wide) {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(pcm.size()));
  std::vector<uint8_t> packet = DpcmPacket(pcm, stereo, wide);
  out.insert(out.end(), packet.begin(), packet.end());
  while (out.size() % 4) out.push_back(0);
  return out;
}

// The two tones sum to at most 0.8, so 8-bit samples stay within 48 to 208 and 16-bit ones within
// 16000 of zero. The 0.7 phase makes the first 8-bit sample 167 instead of the silent 128.
std::vector<uint8_t> TestSignal(const TrackFormat &f, uint32_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  const uint32_t frame = f.frame_bytes();
  const int channels = f.stereo ? 2 : 1;
  for (uint32_t i = 0; i < bytes / frame; ++i) {
    for (int c = 0; c < channels; ++c) {
      double t = static_cast<double>(i) / f.rate;
      double v = 0.6 * std::sin(2 * M_PI * (330.0 + 110.0 * c + seed) * t + 0.7) +
                 0.2 * std::sin(2 * M_PI * 1250.0 * t);
      uint8_t *at = out.data() + i * frame + static_cast<uint32_t>(c) * (f.wide ? 2 : 1);
      if (f.wide) {
        int16_t s = static_cast<int16_t>(std::lround(v * 20000));
        std::memcpy(at, &s, 2);
      } else {
        *at = static_cast<uint8_t>(std::lround(128 + v * 100));
      }
    }
  }
  return out;
}

SoundMovie MakeSoundMovie(const TrackFormat &f, uint32_t frames, int32_t frame_rate, int track) {
  SoundMovie m;
  m.movie.width = 16;
  m.movie.height = 16;
  m.movie.frame_rate = frame_rate;
  m.movie.track_info[static_cast<size_t>(track)] = f.TrackInfo();
  // In units of 10 microseconds: a positive rate word counts milliseconds, a negative one these
  // units directly, so -6667 is 66.67 ms.
  const uint64_t frame_time = frame_rate > 0 ? uint64_t(frame_rate) * 100 : uint64_t(-int64_t(frame_rate));
  // Rounded down to whole sample frames so that no chunk splits one: 16-bit stereo at 11025 Hz and
  // -5000 gives 2205 bytes, cut to 2204.
  const uint32_t per_frame =
      static_cast<uint32_t>(uint64_t{f.bytes_per_second()} * frame_time / 100000) / f.frame_bytes() * f.frame_bytes();
  m.bytes_per_frame = per_frame;
  std::vector<uint8_t> signal = TestSignal(f, per_frame * frames);
  std::unique_ptr<TAEncoder, void (*)(TAEncoder *)> enc(nullptr, TAEncClose);
  std::unique_ptr<TADecoder, void (*)(TADecoder *)> dec(nullptr, TADecClose);
  if (f.coding == Coding::kTransform) {
    enc.reset(TAEncOpen(f.rate, f.stereo ? 2 : 1));
    dec.reset(TADecOpen(f.rate, f.stereo ? 2 : 1));
    if (!enc || !dec) throw std::runtime_error("transform codec did not open");
  }
  size_t fed = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    Frame fr;
    fr.runs.push_back({kSolid, 15, static_cast<uint8_t>(i & 0xFF), {}, 0, {}});
    if (i == 0) fr.palette_codes = std::vector<uint8_t>{0xFF, 0xFF};
    std::vector<uint8_t> pcm(signal.begin() + i * per_frame, signal.begin() + (i + 1) * per_frame);
    std::vector<uint8_t> body;
    switch (f.coding) {
      case Coding::kRaw:
        body = pcm;
        m.decoded.insert(m.decoded.end(), pcm.begin(), pcm.end());
        break;
      case Coding::kDpcm:
        body = DpcmChunk(pcm, f.stereo, f.wide);
        m.decoded.insert(m.decoded.end(), pcm.begin(), pcm.end());
        break;
      case Coding::kTransform: {
        // Frames of the encoder until they stand for at least this frame's share.
        std::vector<uint8_t> coded;
        uint32_t represented_total = 0;
        const size_t target = static_cast<size_t>(i + 1) * per_frame;
        // An encoder input need not match a frame's share, so fed may pass the target and the next
        // chunk goes on from there. The second condition avoids a chunk that stands for no sound;
        // the break on n == 0 ends the loop once the signal has run out.
        while (fed < target || represented_total == 0) {
          void *where = nullptr;
          uint32_t capacity = 0;
          TAEncGetInput(enc.get(), &where, &capacity);
          uint32_t n = static_cast<uint32_t>(std::min<size_t>(capacity, signal.size() - std::min(fed, signal.size())));
          if (n) std::memcpy(where, signal.data() + fed, n);
          fed += n;
          uint32_t length = 0, represented = 0;
          const void *frame = TAEncFrame(enc.get(), 4, n, &length, &represented);
          const uint8_t *bytes = static_cast<const uint8_t *>(frame);
          coded.insert(coded.end(), bytes, bytes + length);
          represented_total += represented;
          if (n == 0) break;
        }
        Put32(body, represented_total);
        body.insert(body.end(), coded.begin(), coded.end());
        // What a decoder gives for these frames, as the chunk's count asks.
        const uint8_t *in = coded.data();
        const uint8_t *end = coded.data() + coded.size();
        uint32_t produced = 0;
        while (produced < represented_total && in < end) {
          uint32_t bytes = 0, overrun = 0;
          const void *next = nullptr;
          const int16_t *out = TADecFrameBounded(dec.get(), in, static_cast<uint32_t>(end - in), &bytes, &next, &overrun);
          uint32_t n = std::min(bytes, represented_total - produced);
          const uint8_t *o = reinterpret_cast<const uint8_t *>(out);
          m.decoded.insert(m.decoded.end(), o, o + n);
          produced += n;
          in = static_cast<const uint8_t *>(next);
        }
        // Together with the clipping to n above, this makes decoded grow by exactly the chunk's
        // count, with zeros where the decoder gave less.
        m.decoded.resize(m.decoded.size() + (represented_total - produced), 0);
        break;
      }
    }
    fr.audio.push_back({track, body});
    m.movie.frames.push_back(std::move(fr));
  }
  return m;
}

}  // namespace vexor::testing
