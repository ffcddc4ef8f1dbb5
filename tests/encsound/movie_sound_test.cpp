// Sound tracks in movies: the interleaving rule, every coding read back from the
// written file, the player's ring kept fed and never overrun, and the header's
// TrackInfo and TrackMaxSize words.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound_reader.h"
#include "track_from_pcm.h"
#include "support/media.h"
#include "vex/encoder/encoder.h"
#include "vex/encoder/sound_track.h"

namespace encsound::testing {
namespace {

using orv::media::SoundCoding;
using orv::media::SoundFormat;

TEST(SoundDueBy, LeadOfOneSecondThenOneShareAFrameUpToTheMovieLength) {
  // 15 frames a second (6667 units) at 22050 Hz: 1470 sample frames each.
  EXPECT_EQ(vexenc::SoundDueBy(0, 100, 6667, 22050), 22050u + 1470u);
  EXPECT_EQ(vexenc::SoundDueBy(1, 100, 6667, 22050), 22050u + 2940u);
  EXPECT_EQ(vexenc::SoundDueBy(9, 100, 6667, 22050), 22050u + 14700u);
  EXPECT_EQ(vexenc::SoundDueBy(99, 100, 6667, 22050), 147007u);  // the movie's length
  EXPECT_EQ(vexenc::SoundDueBy(84, 100, 6667, 22050), 147006u);
  EXPECT_EQ(vexenc::SoundDueBy(0, 5, 6667, 22050), 7350u);  // a movie shorter than the lead
}

struct TrackCase {
  const char *name;
  SoundFormat format;
  SoundCoding coding;
  double seconds;  // of sound, against a movie of 4 seconds
};

const TrackCase kTracks[] = {
    {"Raw8Mono", {11025, 1, 8}, SoundCoding::kRaw, 2.5},
    {"Raw16Stereo", {22050, 2, 16}, SoundCoding::kRaw, 6},
    {"Raw8Stereo", {8000, 2, 8}, SoundCoding::kRaw, 4},
    {"Raw16Mono", {16000, 1, 16}, SoundCoding::kRaw, 1},
    {"Dpcm8Stereo", {22050, 2, 8}, SoundCoding::kDpcm, 3},
    {"Dpcm16Mono", {11025, 1, 16}, SoundCoding::kDpcm, 5},
    {"Dpcm8Mono", {8000, 1, 8}, SoundCoding::kDpcm, 4},
    {"Dpcm16Stereo", {44100, 2, 16}, SoundCoding::kDpcm, 2},
    {"Transform16Stereo", {32000, 2, 16}, SoundCoding::kTransform, 6},
    {"Transform16Mono", {16000, 1, 16}, SoundCoding::kTransform, 3},
};

class MovieTrack : public ::testing::TestWithParam<TrackCase> {};

TEST_P(MovieTrack, DecodesToTheSoundInStepWithTheFrames) {
  const TrackCase c = GetParam();
  const SoundFormat f = c.format;
  const uint32_t fb = f.FrameBytes();
  constexpr uint32_t kFrames = 60, kFrameTime = 6667;  // 15 frames a second, 4 seconds
  const auto source = MakeSound(static_cast<uint32_t>(f.rate * c.seconds), f.channels, f.bits, f.rate);

  std::string error;
  auto track = TrackFromPcm(f, c.coding, 0, source, -static_cast<int32_t>(kFrameTime), kFrames, error);
  ASSERT_TRUE(track) << error;
  vexenc::Options o;
  o.frame_rate = -static_cast<int32_t>(kFrameTime);
  o.ring_frame = true;
  o.track_info[2] = track->track_info();
  auto enc = vexenc::Encoder::Create(o, 16, 16, error);
  ASSERT_TRUE(enc) << error;
  std::vector<uint8_t> pixels(256, 7), palette(768, 0), body;
  std::vector<uint32_t> chunk_sizes;
  for (uint32_t i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(track->Next(body, error)) << error;
    vexenc::AudioChunks audio;
    audio[2] = body;
    ASSERT_TRUE(enc->AddFrame(pixels, palette, audio)) << enc->error();
  }
  const std::string path = orv::test::TempDir() + "/sound.vxr";
  ASSERT_TRUE(enc->Write(path)) << enc->error();

  Movie m;
  ASSERT_TRUE(ReadMovie(path, m));
  ASSERT_EQ(m.records, kFrames + 1);
  EXPECT_EQ(m.track_info[2], track->track_info());
  for (int k : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(m.track_info[k] | m.track_max[k], 0u);

  const bool compressed = c.coding != SoundCoding::kRaw;
  std::vector<uint8_t> decoded;
  TransformReader transform(f.rate, f.channels);
  uint32_t largest = 0;
  // The player's ring for the track, and where the device is when each frame comes.
  const uint64_t bps = f.BytesPerSecond();
  const uint64_t frame_1024 = bps * 1024 * kFrameTime / 100000;
  const uint64_t ring = std::max<uint64_t>((frame_1024 / 512 + bps + 4095) / 4096 * 4096, 8192);
  const uint64_t length = uint64_t{vexenc::SoundDueBy(kFrames, kFrames, kFrameTime, f.rate)} * fb;
  for (uint32_t i = 0; i < kFrames; ++i) {
    const auto chunk = m.chunks[i][2];
    const uint64_t before = decoded.size();
    if (!chunk.empty()) {
      largest = std::max<uint32_t>(largest, static_cast<uint32_t>(chunk.size()));
      EXPECT_EQ(LoadLe32(chunk.data()), chunk.size());
      if (c.coding == SoundCoding::kRaw) {
        decoded.insert(decoded.end(), chunk.begin() + 4, chunk.end());
      } else if (c.coding == SoundCoding::kDpcm) {
        const auto part = DecodeDpcm(chunk.subspan(8), LoadLe32(chunk.data() + 4));
        ASSERT_EQ(part.size(), LoadLe32(chunk.data() + 4)) << "frame " << i;
        decoded.insert(decoded.end(), part.begin(), part.end());
      } else {
        ASSERT_TRUE(transform.Chunk(chunk.subspan(4), decoded)) << "frame " << i;
      }
      if (compressed) {
        EXPECT_EQ(chunk.size() % 4, 0u);
      }
    }
    // What the rule asks for by now, and the room the device has made: it has played
    // the sound of the frames before this one (less the player's slack of 8 bytes).
    const uint64_t due = uint64_t{vexenc::SoundDueBy(i, kFrames, kFrameTime, f.rate)} * fb;
    const uint64_t played = i == 0 ? 0 : i * frame_1024 / 1024 - 8;
    if (c.coding == SoundCoding::kTransform) {
      EXPECT_LE(decoded.size(), due) << "frame " << i;
      EXPECT_GT(decoded.size() + 8192 * fb, due) << "frame " << i;
    } else {
      EXPECT_EQ(decoded.size(), due) << "frame " << i;
    }
    EXPECT_LE(decoded.size() - before, ring - (before - std::min(before, played))) << "overflow at frame " << i;
    // Ahead of the device by a second (one codec frame less for transform audio)
    // until the sound ends.
    if (decoded.size() < length) {
      EXPECT_GE(decoded.size(), (i + 1) * frame_1024 / 1024 + bps * 3 / 4) << "frame " << i;
    }
  }
  EXPECT_EQ(m.track_max[2], largest);
  // The ring frame carries the first frame's chunk.
  ASSERT_EQ(m.chunks[kFrames][2].size(), m.chunks[0][2].size());
  EXPECT_TRUE(std::equal(m.chunks[0][2].begin(), m.chunks[0][2].end(), m.chunks[kFrames][2].begin()));

  // The sound, cut at the movie's end or padded with silence.
  std::vector<uint8_t> want(source.begin(), source.begin() + std::min<size_t>(source.size(), length));
  want.resize(length, f.bits == 8 ? 0x80 : 0);
  if (c.coding != SoundCoding::kTransform) {
    EXPECT_EQ(decoded.size(), want.size());
    EXPECT_TRUE(decoded == want);
  } else {
    ASSERT_LE(decoded.size(), want.size());
    EXPECT_GT(decoded.size() + 8192 * fb, want.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
      const double s = static_cast<int16_t>(want[i] | want[i + 1] << 8);
      const double d = static_cast<int16_t>(decoded[i] | decoded[i + 1] << 8);
      signal += s * s;
      noise += (s - d) * (s - d);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 12.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, MovieTrack, ::testing::ValuesIn(kTracks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SoundTrack, NeedsAFrameRate) {
  std::string error;
  EXPECT_FALSE(TrackFromPcm({22050, 1, 16}, SoundCoding::kRaw, 0, {}, 0, 10, error));
  EXPECT_NE(error.find("frame rate"), std::string::npos) << error;
}

}  // namespace
}  // namespace encsound::testing
