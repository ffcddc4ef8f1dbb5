// The audio packets of a track: the 0.75 s lead, about a frame's worth afterwards,
// packets that decode to what they claim, silence for a source that runs dry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "taudio.h"
#include "zelm/encoder/audio_track.h"
#include "zelm/format/container.h"

namespace zelm::encoder {
namespace {

struct Tone {
  uint32_t channels = 1;
  uint32_t delivered_limit = UINT32_MAX;  // bytes the source has in all
  uint32_t delivered = 0;
  uint32_t phase = 0;
};

uint32_t ToneSamples(void *owner, void *user, void *buffer, uint32_t wanted) {
  EXPECT_EQ(owner, reinterpret_cast<void *>(0x1234));
  auto *tone = static_cast<Tone *>(user);
  const uint32_t bytes = std::min(wanted & ~(2 * tone->channels - 1), tone->delivered_limit - tone->delivered);
  auto *samples = static_cast<int16_t *>(buffer);
  for (uint32_t i = 0; i < bytes / 2; ++i, ++tone->phase)
    samples[i] = static_cast<int16_t>(8000 * std::sin(tone->phase * 0.05));
  tone->delivered += bytes;
  return bytes;
}

struct Packets {
  std::vector<uint32_t> decoded;      // per frame
  std::vector<int16_t> pcm;           // everything decoded, surplus dropped
};

// Codes `frames` packets and decodes each through the reader's codec, checking that
// every packet's size field matches and that its frames yield at least its decoded size.
Packets CodeAll(AudioTrack &track, uint32_t frames, uint32_t rate_num, uint32_t rate_den) {
  Packets out;
  TADecoder *dec = TADecOpen(track.sample_rate(), track.channels());
  for (uint32_t f = 0; f < frames; ++f) {
    EXPECT_TRUE(track.CodeFrame(reinterpret_cast<void *>(0x1234), f, rate_num, rate_den));
    auto bytes = track.packet();
    const uint32_t size = LoadLe32(bytes.data());
    EXPECT_EQ(size + 4, bytes.size());
    if (size == 0) {
      out.decoded.push_back(0);
      continue;
    }
    const uint32_t decoded = LoadLe32(bytes.data() + 4);
    out.decoded.push_back(decoded);
    const uint8_t *at = bytes.data() + 8, *end = bytes.data() + bytes.size();
    uint32_t produced = 0;
    while (produced < decoded && at < end) {
      uint32_t n = 0, overrun = 0;
      const void *next = nullptr;
      const int16_t *pcm = TADecFrameBounded(dec, at, static_cast<uint32_t>(end - at), &n, &next, &overrun);
      EXPECT_EQ(overrun, 0u);
      const uint32_t take = std::min(n, decoded - produced);
      out.pcm.insert(out.pcm.end(), pcm, pcm + take / 2);
      produced += take;
      at = static_cast<const uint8_t *>(next);
    }
    EXPECT_EQ(produced, decoded);
    EXPECT_EQ(at, end) << "frame " << f << ": the packet holds more frames than its decoded size needs";
  }
  TADecClose(dec);
  return out;
}

TEST(AudioTrack, TableEntryAndCounters) {
  Tone tone;
  ZelmTrackDesc desc{7, 22050, 16, 2, 0, &tone, ToneSamples};
  AudioTrack track;
  ASSERT_TRUE(track.Open(desc, 30, 15, 1));
  EXPECT_EQ(track.id(), 7u);
  EXPECT_EQ(track.format(), 22050u | kTrackTransform | kTrackStereo | kTrack16Bit);
  EXPECT_EQ(track.lead_bytes(), 22050u * 2 * 3 / 2);
  EXPECT_EQ(track.bytes_per_second(), 88200u);
  EXPECT_EQ(track.remaining_bytes(), 88200u * 2);
  EXPECT_EQ(track.source_consumed(), kSourceConsumedStart);
  EXPECT_EQ(track.compressed_bytes(), kCompressedStart);

  ZelmTrackDesc eight{1, 11025, 8, 1, 0, nullptr, nullptr};
  ASSERT_TRUE(track.Open(eight, 3, 1, 1));
  EXPECT_EQ(track.format(), 11025u | kTrackTransform);
  EXPECT_EQ(track.remaining_bytes(), 66152u) << "rounded up to whole words";

  ZelmTrackDesc bad{1, 11025, 16, 3, 0, nullptr, nullptr};
  EXPECT_FALSE(track.Open(bad, 3, 1, 1));
}

TEST(AudioTrack, FirstPacketLeadsLaterOnesFollowTheVideo) {
  Tone tone;
  ZelmTrackDesc desc{1, 22050, 16, 1, 0, &tone, ToneSamples};
  AudioTrack track;
  const uint32_t frames = 40, rate_num = 10, rate_den = 1;
  ASSERT_TRUE(track.Open(desc, frames, rate_num, rate_den));
  const Packets p = CodeAll(track, frames, rate_num, rate_den);
  uint64_t total = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    total += p.decoded[f];
    const uint64_t start = FrameStartBytes(track.bytes_per_second(), f, rate_num, rate_den);
    // After frame f's packet the track has reached its start plus the lead, or its end.
    EXPECT_TRUE(total >= start + track.lead_bytes() || total == 44100u * 4) << f;
  }
  EXPECT_GE(p.decoded[0], track.lead_bytes());
  EXPECT_EQ(total, 44100u * 4) << "the track covers the movie exactly";
  EXPECT_EQ(track.largest_decoded(), *std::max_element(p.decoded.begin(), p.decoded.end()));
  EXPECT_EQ(p.decoded.back(), 0u) << "the audio ran out before the last frame";
}

TEST(AudioTrack, SourceThatRunsDryIsPaddedWithSilence) {
  for (uint32_t limit : {0u, 5000u}) {
    Tone tone;
    tone.delivered_limit = limit;
    ZelmTrackDesc desc{1, 8000, 16, 1, 0, &tone, ToneSamples};
    AudioTrack track;
    ASSERT_TRUE(track.Open(desc, 20, 10, 1));
    const Packets p = CodeAll(track, 20, 10, 1);
    EXPECT_EQ(p.pcm.size() * 2, 32000u) << "limit " << limit;
    // Past what the source gave (and the codec's smear at the edge) everything is quiet.
    for (size_t i = limit / 2 + 1024; i < p.pcm.size(); ++i) ASSERT_LE(std::abs(p.pcm[i]), 2) << i;
  }
}

}  // namespace
}  // namespace zelm::encoder
