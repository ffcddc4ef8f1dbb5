// Seven tracks of every coding in one movie, read back through the palette-video
// decoder frame by frame: raw and lossless differential PCM exactly, transform audio
// within the codec's error.
#include <gtest/gtest.h>

#include "sound_reader.h"
#include "track_from_pcm.h"
#include "support/media.h"
#include "vex/encoder/encoder.h"
#include "vex/encoder/sound_track.h"
#include "vexor.h"

namespace encsound::testing {
namespace {

using orv::media::SoundCoding;
using orv::media::SoundFormat;

struct TrackSpec {
  SoundFormat format;
  SoundCoding coding;
  double seconds;
};

TEST(DecoderRoundTrip, EveryCodingInOneMovieDecodesToItsSound) {
  // Sounds of 4 and 5 seconds outlast the movie and are cut; the shorter ones are padded with
  // silence. A transform row must be 16-bit, because the error measure at the end reads 16-bit
  // samples.
  const TrackSpec specs[vexenc::kMaxTracks] = {
      {{11025, 1, 8}, SoundCoding::kRaw, 2},         {{22050, 2, 16}, SoundCoding::kRaw, 5},
      {{22050, 2, 8}, SoundCoding::kDpcm, 3},        {{16000, 1, 16}, SoundCoding::kDpcm, 4},
      {{32000, 2, 16}, SoundCoding::kTransform, 3},  {{8000, 2, 8}, SoundCoding::kRaw, 4},
      {{44100, 2, 16}, SoundCoding::kDpcm, 1},
  };
  constexpr uint32_t kFrames = 40;
  constexpr int32_t kRate = -8000;  // 12.5 frames a second, 3.2 seconds
  vexenc::Options o;
  o.frame_rate = kRate;
  std::vector<std::vector<uint8_t>> sources;
  std::vector<std::unique_ptr<vexenc::SoundTrack>> tracks;
  std::string error;
  for (int k = 0; k < vexenc::kMaxTracks; ++k) {
    const SoundFormat &f = specs[k].format;
    sources.push_back(MakeSound(static_cast<uint32_t>(f.rate * specs[k].seconds), f.channels, f.bits, f.rate, 0.7,
                                static_cast<uint32_t>(k + 3)));
    tracks.push_back(TrackFromPcm(f, specs[k].coding, 0, sources.back(), kRate, kFrames, error));
    ASSERT_TRUE(tracks.back()) << error;
    o.track_info[k] = tracks.back()->track_info();
  }
  // The options must already hold every track's info word here, so all the tracks are built before
  // the encoder.
  auto enc = vexenc::Encoder::Create(o, 8, 8, error);
  ASSERT_TRUE(enc) << error;
  std::vector<uint8_t> pixels(64, 3), palette(768, 9);
  std::array<std::vector<uint8_t>, vexenc::kMaxTracks> bodies;
  for (uint32_t i = 0; i < kFrames; ++i) {
    vexenc::AudioChunks audio;
    for (int k = 0; k < vexenc::kMaxTracks; ++k) {
      ASSERT_TRUE(tracks[k]->Next(bodies[k], error)) << error;
      audio[k] = bodies[k];
    }
    ASSERT_TRUE(enc->AddFrame(pixels, palette, audio)) << enc->error();
  }
  const std::string path = orv::test::TempDir() + "/seven.vxr";
  ASSERT_TRUE(enc->Write(path)) << enc->error();

  for (int k = 0; k < vexenc::kMaxTracks; ++k) {
    SCOPED_TRACE(k);
    const SoundFormat &f = specs[k].format;
    // Opening the movie anew for each track, with that track selected, starts every pass at the
    // first frame.
    Vex *v = VexOpen(path.c_str(), VEX_OPEN_NEVER_SKIP | VEX_OPEN_TRACK(k), -1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Header.TrackInfo[k], tracks[k]->track_info());
    EXPECT_NE(v->OpenFlags & VEX_OPEN_TRACK(k), 0u);
    std::vector<uint8_t> decoded, buffer(1 << 20);
    for (uint32_t i = 0; i < kFrames; ++i) {
      // Each frame's sound is taken before VexAdvance moves on. The first frame brings the most, a
      // second of lead plus its own share: 190512 bytes for 44100 Hz 16-bit stereo, well within
      // the 1 MiB buffer.
      const uint32_t n = VexGetTrackData(v, buffer.data(), VEX_OPEN_TRACK(k));
      decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + n);
      VexAdvance(v);
    }
    VexClose(v);
    // Asking for the frame after the last gives the whole movie's sound. At 11025 Hz, 3.2 seconds
    // are 35280 sample frames; the first track has 22050 bytes of source, so 13230 bytes of 0x80
    // follow.
    const size_t length = vexenc::SoundDueBy(kFrames, kFrames, 8000, f.rate) * f.FrameBytes();
    std::vector<uint8_t> want(sources[k].begin(), sources[k].begin() + std::min(length, sources[k].size()));
    want.resize(length, f.bits == 8 ? 0x80 : 0);
    if (specs[k].coding != SoundCoding::kTransform) {
      EXPECT_EQ(decoded.size(), want.size());
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers.
      EXPECT_TRUE(decoded == want);
      continue;
    }
    ASSERT_LE(decoded.size(), want.size());
    // Transform sound may end short of the movie, but by less than 8192 sample frames, which is
    // 32768 bytes for 16-bit stereo.
    EXPECT_GT(decoded.size() + 8192 * f.FrameBytes(), want.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
      const double s = static_cast<int16_t>(want[i] | want[i + 1] << 8);
      const double d = static_cast<int16_t>(decoded[i] | decoded[i + 1] << 8);
      signal += s * s;
      noise += (s - d) * (s - d);
    }
    // 12 dB means the signal's power must be about 16 times that of the error. Sound shifted in
    // time would fail too, since samples are compared position by position.
    EXPECT_GT(10 * std::log10(signal / noise), 12.0);
  }
}

}  // namespace
}  // namespace encsound::testing
