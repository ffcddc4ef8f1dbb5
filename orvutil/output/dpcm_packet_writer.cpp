// Choosing the deltas and writing the packet. Both passes (counting, then coding) use
// the deltas chosen once, so the trees fit the codes exactly.
#include "orvutil/output/dpcm_packet_writer.h"

#include <cstdlib>

namespace orv::media {
namespace {

constexpr uint32_t kHeaderBits = 3;
constexpr uint32_t kHasData = 1;
constexpr uint32_t kStereoBit = 2;
constexpr uint32_t kWideBit = 4;

uint32_t SampleAt(std::span<const uint8_t> pcm, size_t index, bool wide) {
  return wide ? pcm[2 * index] | static_cast<uint32_t>(pcm[2 * index + 1]) << 8 : pcm[index];
}

// How far apart two samples sound: 8-bit samples are unsigned, 16-bit ones signed, so
// a step across the signed wrap (32767 to -32768) counts as the full jump it is.
uint32_t Distance(uint32_t a, uint32_t b, bool wide) {
  if (!wide) return static_cast<uint32_t>(std::abs(static_cast<int>(a) - static_cast<int>(b)));
  return static_cast<uint32_t>(std::abs(static_cast<int16_t>(a) - static_cast<int16_t>(b)));
}

// Fills deltas[i] for every sample after the first frame, channel by channel. The
// prediction always advances modulo the sample range. The coarse reconstruction is
// compared with the sample after the same wrap, except for 8-bit stereo, whose rule
// compares the unwrapped sum: a coarse delta that would carry past 255 is never
// taken there, and that sample comes out exact. Files must match that rule.
void ChooseDeltas(std::span<const uint8_t> pcm, uint32_t frames, uint32_t channels, bool wide, DeltaRule rule,
                  std::span<uint16_t> deltas) {
  const uint32_t modulo_mask = wide ? 0xFFFF : 0xFF;
  const uint32_t compare_mask = !wide && channels == 2 ? 0xFFFFFFFFu : modulo_mask;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    uint32_t p = SampleAt(pcm, ch, wide);
    for (uint32_t f = 1; f < frames; ++f) {
      const size_t i = static_cast<size_t>(f) * channels + ch;
      const uint32_t s = SampleAt(pcm, i, wide);
      const uint32_t exact = (s - p) & modulo_mask;
      uint32_t delta = exact & rule.delta_mask;
      if (Distance((p + delta) & compare_mask, s, wide) > rule.exactness_threshold) delta = exact;
      p = (p + delta) & modulo_mask;
      deltas[i] = static_cast<uint16_t>(delta);
    }
  }
}

template <typename Fn>
void ForEachDelta(uint32_t frames, uint32_t channels, bool wide, const PacketCoders &coders,
                  std::span<const uint16_t> deltas, Fn fn) {
  for (uint32_t f = 1; f < frames; ++f) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const uint32_t d = deltas[static_cast<size_t>(f) * channels + ch];
      if (wide) {
        fn(coders[2 * ch], d & 0xFF);
        fn(coders[2 * ch + 1], d >> 8);
      } else {
        fn(coders[ch], d);
      }
    }
  }
}

void PutSampleBytes(ORVFile *out, uint32_t sample, bool wide) {
  if (wide) ORVFilePutBits(out, sample >> 8, 8);
  ORVFilePutBits(out, sample & 0xFF, 8);
}

}  // namespace

bool WriteDpcmPacket(std::span<const uint8_t> pcm, const SoundFormat &format, DeltaRule rule,
                     const PacketCoders &coders, ORVFile *out, std::span<uint16_t> deltas) {
  const bool wide = format.bits == 16;
  const bool stereo = format.channels == 2;
  const uint32_t frames = static_cast<uint32_t>(pcm.size() / format.FrameBytes());
  if (frames == 0 || deltas.size() < static_cast<size_t>(frames) * format.channels) return false;
  ChooseDeltas(pcm, frames, format.channels, wide, rule, deltas);

  const uint32_t used = wide ? 2 * format.channels : format.channels;
  for (uint32_t c = 0; c < used; ++c) HuffInitStats(coders[c]);
  ForEachDelta(frames, format.channels, wide, coders, deltas, [](Huff *h, uint32_t v) { HuffAddStat(h, v); });

  ORVFilePutBits(out, kHasData | (stereo ? kStereoBit : 0) | (wide ? kWideBit : 0), kHeaderBits);
  for (uint32_t c = 0; c < used; ++c) {
    if (HuffStartEncode(coders[c]) < 0) return false;
  }
  // The first frame, right channel first.
  for (uint32_t ch = format.channels; ch-- > 0;) PutSampleBytes(out, SampleAt(pcm, ch, wide), wide);
  ForEachDelta(frames, format.channels, wide, coders, deltas, [](Huff *h, uint32_t v) { HuffEncode(h, v); });
  ORVFileByteAlign(out);
  return true;
}

}  // namespace orv::media
