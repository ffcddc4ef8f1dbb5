// Audio tracks: the track table through the reader, and each frame's packet decoded
// to 16-bit or unsigned 8-bit PCM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoder_test_util.h"
#include "taudio.h"

namespace zelm::testing {
namespace {

// Sine sound is coded with the encoder, stored as packets in a movie file, and decoded again
// through the reader's tracks. Encode makes the coded frames, AddPacket groups them into one
// packet per track and movie frame, and Reference decodes the same frames directly to give the
// expected samples. A track decodes the packet of the reader's current frame, so both tracks must
// be decoded before CVNextFrame moves on.
constexpr uint32_t kRate = 22050;

// The two vectors run in parallel: represented[i] is the number of PCM bytes that frames[i] stands
// for, counted over all channels.
struct Coded {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> represented;
};

// The sine runs over the interleaved index, so in stereo the left and right samples of a pair are
// neighbouring points of the wave and differ slightly.
Coded Encode(uint32_t channels, uint32_t samples_per_channel) {
  std::vector<int16_t> pcm(samples_per_channel * channels);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(9000 * std::sin(0.03 * static_cast<double>(i)));
  Coded out;
  TAEncoder *e = TAEncOpen(kRate, channels);
  size_t given = 0;
  uint32_t full = 0;
  for (;;) {
    void *where = nullptr;
    uint32_t capacity = 0;
    TAEncGetInput(e, &where, &capacity);
    // The threshold is 15/16 of the first capacity; a capacity of 4096 would give 3840. It is set
    // once and then kept.
    if (!full) full = capacity - capacity / 16;
    // Once the samples run out this is 0, and the loop goes on with empty input to draw out what
    // the encoder still holds.
    const auto take = static_cast<uint32_t>(std::min<size_t>(capacity, pcm.size() * 2 - given));
    std::memcpy(where, reinterpret_cast<const uint8_t *>(pcm.data()) + given, take);
    given += take;
    uint32_t length = 0, represented = 0;
    const auto *f = static_cast<const uint8_t *>(TAEncFrame(e, 0, take, &length, &represented));
    out.frames.emplace_back(f, f + length);
    out.represented.push_back(represented);
    // The short frame is stored before the loop ends, so the tail of the sound is kept.
    if (represented < full) break;
  }
  TAEncClose(e);
  return out;
}

// What a plain decoder makes of the frames, each frame's represented bytes kept.
std::vector<int16_t> Reference(const Coded &c, uint32_t channels) {
  TADecoder *d = TADecOpen(kRate, channels);
  std::vector<int16_t> out;
  for (size_t f = 0; f < c.frames.size(); ++f) {
    uint32_t bytes = 0;
    const void *next = nullptr;
    const int16_t *s = TADecFrame(d, c.frames[f].data(), &bytes, &next);
    // Both limits are in bytes, hence the halving to 16-bit samples. Taking the smaller one drops
    // what the decoder yields beyond the sound the frame represents.
    out.insert(out.end(), s, s + std::min(bytes, c.represented[f]) / 2);
  }
  TADecClose(d);
  return out;
}

// Frames [first, last) as one packet.
void AddPacket(FrameSpec &frame, const Coded &c, size_t first, size_t last) {
  // Packets are appended in call order, so the first call on a frame serves track 0 and the second
  // track 1.
  std::vector<uint8_t> data;
  uint32_t decoded = 0;
  for (size_t f = first; f < last; ++f) {
    data.insert(data.end(), c.frames[f].begin(), c.frames[f].end());
    decoded += c.represented[f];
  }
  frame.audio.push_back(data);
  frame.audio_decoded.push_back(decoded);
}

TEST(ReaderAudio, TracksDecodeFramePacketsAs16And8BitSound) {
  const Coded mono = Encode(1, 6000), stereo = Encode(2, 6000);
  // Three frames are the least that give the mono track a packet in both movie frames: 0 and 1 go
  // to the first, the rest to the second.
  ASSERT_GE(mono.frames.size(), 3u);
  ASSERT_GE(stereo.frames.size(), 3u);
  MovieSpec spec;
  spec.tracks = {{kTrackTransform | kTrack16Bit | kRate, 501, 0},
                 {kTrackTransform | kTrackStereo | kRate, 502, 0},
                 {kRate, 503, 0}};  // not transform-coded: no decoder for it
  FrameSpec f1 = FlatFrame(spec, 1, 2, 3), f2 = FlatFrame(spec, 4, 5, 6), f3 = FlatFrame(spec, 7, 8, 9);
  AddPacket(f1, mono, 0, 2), AddPacket(f1, stereo, 0, 1);
  AddPacket(f2, mono, 2, mono.frames.size()), AddPacket(f2, stereo, 1, stereo.frames.size());
  // An empty packet for the third track keeps one entry per track in these frames.
  f1.audio.push_back({}), f1.audio_decoded.push_back(0);
  f2.audio.push_back({}), f2.audio_decoded.push_back(0);
  const auto path = TempPath("audio");
  ASSERT_TRUE(WriteFile(path, BuildMovie(spec, {f1, f2, f3})));
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND | CV_OPEN_USE_SOUND_TRACK);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->track_count, 3u);
  EXPECT_EQ(CVTrackId(r, 1), 502u);
  EXPECT_EQ(CVTrackFormat(r, 2), kRate);
  // Index 3 is one past the last track.
  EXPECT_EQ(CVTrackFormat(r, 3), 0u);
  EXPECT_EQ(CVTrackOpen(r, 2), nullptr);
  CVTrack *t16 = CVTrackOpen(r, 0);
  CVTrack *t8 = CVTrackOpen(r, 1);
  ASSERT_NE(t16, nullptr);
  ASSERT_NE(t8, nullptr);
  EXPECT_EQ(t16->bits, 16u);
  EXPECT_EQ(t8->bits, 8u);
  EXPECT_EQ(t8->channels, 2u);
  std::vector<uint8_t> got16, got8;
  for (int k = 0; k < 3; ++k) {
    // Both tracks share one buffer, so it takes the larger size, and each result is copied out
    // before the next decode overwrites it.
    std::vector<uint8_t> buffer(std::max(t16->buffer_size, t8->buffer_size));
    const uint32_t n16 = CVTrackDecode(t16, buffer.data());
    ASSERT_LE(n16, t16->buffer_size);
    got16.insert(got16.end(), buffer.begin(), buffer.begin() + n16);
    const uint32_t n8 = CVTrackDecode(t8, buffer.data());
    ASSERT_LE(n8, t8->buffer_size);
    got8.insert(got8.end(), buffer.begin(), buffer.begin() + n8);
    if (k == 2) {
      EXPECT_EQ(n16 + n8, 0u);  // frame 3 carries no sound
    }
    CVNextFrame(r);
  }
  const auto want16 = Reference(mono, 1);
  ASSERT_EQ(got16.size(), want16.size() * 2);
  EXPECT_EQ(std::memcmp(got16.data(), want16.data(), got16.size()), 0);
  const auto want8 = Reference(stereo, 2);
  ASSERT_EQ(got8.size(), want8.size());
  // The high byte of each sample is shifted to an unsigned scale: 0 gives 128, -1 gives 127 and
  // 9000 gives 35 + 128 = 163.
  for (size_t i = 0; i < want8.size(); ++i) ASSERT_EQ(got8[i], static_cast<uint8_t>((want8[i] >> 8) + 128)) << i;
  CVTrackClose(t16);
  CVTrackClose(t8);
  CVClose(r);
}

// The bounded call: a buffer one byte short leaves the frame untouched (the same frame
// then decodes in full into a buffer that fits); a packet claiming more sound than
// any buffer holds fails the same clean way.
TEST(ReaderAudio, BoundedDecodeFailsCleanlyWhenTheSoundWouldNotFit) {
  const Coded mono = Encode(1, 6000), stereo = Encode(2, 6000);
  MovieSpec spec;
  spec.tracks = {{kTrackTransform | kTrack16Bit | kRate, 501, 0}, {kTrackTransform | kTrackStereo | kRate, 502, 0}};
  FrameSpec f1 = FlatFrame(spec, 1, 2, 3), f2 = FlatFrame(spec, 4, 5, 6);
  AddPacket(f1, mono, 0, mono.frames.size()), AddPacket(f1, stereo, 0, stereo.frames.size());
  AddPacket(f2, mono, 0, 1), AddPacket(f2, stereo, 0, 1);
  // The value is even, so clearing the lowest bit leaves it alone, and half of it still exceeds
  // the 65536-byte buffer used below.
  f2.audio_decoded[0] = f2.audio_decoded[1] = 0xFFFFFFFEu;  // damage
  const auto path = TempPath("bounded");
  ASSERT_TRUE(WriteFile(path, BuildMovie(spec, {f1, f2})));
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  ASSERT_NE(r, nullptr);
  CVTrack *tracks[2] = {CVTrackOpen(r, 0), CVTrackOpen(r, 1)};
  ASSERT_NE(tracks[0], nullptr);
  ASSERT_NE(tracks[1], nullptr);
  const std::vector<int16_t> want[2] = {Reference(mono, 1), Reference(stereo, 2)};
  for (int k = 0; k < 2; ++k) {
    CVTrack *t = tracks[k];
    // The size is rounded down to whole 16-bit samples, and 8-bit output needs one byte for each:
    // a claim of 1001 bytes needs 1000 or 500.
    const uint32_t sound = f1.audio_decoded[static_cast<size_t>(k)] & ~1u;
    const uint32_t expected_need = t->bits == 16 ? sound : sound / 2;
    // The marker byte shows any write made by the call that has to refuse.
    std::vector<uint8_t> buffer(expected_need, 0xA5);
    uint32_t needed = 0;
    EXPECT_EQ(CVTrackDecodeBounded(t, buffer.data(), expected_need - 1, &needed), 0u);
    EXPECT_EQ(needed, expected_need);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
    const uint32_t n = CVTrackDecodeBounded(t, buffer.data(), expected_need, &needed);
    ASSERT_EQ(n, t->bits == 16 ? want[k].size() * 2 : want[k].size()) << k;
    for (size_t i = 0; i < want[k].size(); ++i) {
      const auto w = want[k][i];
      if (t->bits == 16) {
        // The shift binds tighter than the or, so this joins low and high byte. The sample is
        // compared unsigned because -2 is stored as 0xFFFE.
        ASSERT_EQ(buffer[2 * i] | buffer[2 * i + 1] << 8, static_cast<uint16_t>(w)) << i;
      } else {
        ASSERT_EQ(buffer[i], static_cast<uint8_t>((w >> 8) + 128)) << i;
      }
    }
  }
  CVNextFrame(r);
  for (CVTrack *t : tracks) {
    std::vector<uint8_t> buffer(1 << 16);
    uint32_t needed = 0;
    EXPECT_EQ(CVTrackDecodeBounded(t, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed), 0u);
    EXPECT_GT(needed, buffer.size());
    // The needed size is optional: with a null pointer the call still returns 0.
    EXPECT_EQ(CVTrackDecodeBounded(t, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr), 0u);
    CVTrackClose(t);
  }
  CVClose(r);
}

}  // namespace
}  // namespace zelm::testing
