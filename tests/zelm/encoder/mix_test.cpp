// The mixer's work: which tracks come out, the video copied byte for byte, the new
// audio coded from the caller's samples with its delay and rate, the input's own
// name as output, a movie inside a larger file, cancel and the progress record.
#include <algorithm>
#include <memory>

#include "mix_fixture.h"

namespace zelm::testing {
namespace {

constexpr uint32_t kToneRate = 22050;
constexpr uint32_t kMovieSeconds = 1;  // 12 frames at 12 per second

// Output and input agree on everything but the audio.
void ExpectSameVideo(const Parsed &in, const Parsed &out) {
  EXPECT_EQ(out.header.revision, in.header.revision);
  EXPECT_EQ(out.header.frame_count, in.header.frame_count);
  EXPECT_EQ(out.header.index_capacity, in.header.index_capacity);
  EXPECT_EQ(out.header.width, in.header.width);
  EXPECT_EQ(out.header.height, in.header.height);
  EXPECT_EQ(out.header.video_flags, in.header.video_flags);
  ASSERT_EQ(out.video.size(), in.video.size());
  for (size_t k = 0; k < in.video.size(); ++k) {
    EXPECT_EQ(out.video[k], in.video[k]) << "frame " << k;
    EXPECT_EQ(out.index[k] & kIndexKeyFrame, in.index[k] & kIndexKeyFrame) << "frame " << k;
  }
  for (size_t k = in.header.frame_count + 1; k < out.index.size(); ++k) EXPECT_EQ(out.index[k], 0u);
  EXPECT_EQ(out.header.largest_frame, out.largest_record);
}

TEST_F(MixTest, TracksAreKeptReplacedRemovedOrAddedByIdAndTheVideoIsCopied) {
  // Each output track: an input track kept (its index) or a new one (-1).
  struct Case {
    const char *name;
    std::vector<int> new_tone_ids;      // descriptors with samples
    std::vector<uint32_t> removal_ids;  // descriptors without
    std::vector<uint32_t> want_ids;
    std::vector<int> want_from;
  } cases[] = {
      {"remove one", {}, {kSecondId}, {kFirstId}, {0}},
      {"remove one, add one", {9}, {kFirstId}, {kSecondId, 9}, {1, -1}},
      {"replace one", {int{kFirstId}}, {}, {kFirstId, kSecondId}, {-1, 1}},
      {"unknown id without samples", {}, {42}, {kFirstId, kSecondId}, {0, 1}},
      {"add two", {11, 9}, {}, {kFirstId, kSecondId, 11, 9}, {0, 1, -1, -1}},
  };
  const Parsed in = Parse(original_);
  ASSERT_TRUE(in.ok);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Tone>> tones;
    std::vector<ZelmTrackDesc> descriptors;
    for (int id : c.new_tone_ids) {
      tones.push_back(std::make_unique<Tone>(kToneRate, 10 * kMovieSeconds));
      descriptors.push_back(tones.back()->Descriptor(static_cast<uint32_t>(id)));
    }
    for (uint32_t id : c.removal_ids) descriptors.push_back(Removal(id));
    const uint32_t size = Mix(descriptors);
    const auto bytes = ReadBytes(output_);
    EXPECT_EQ(size, bytes.size());
    EXPECT_FALSE(Exists(output_ + ".tmp"));
    const Parsed out = Parse(bytes);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.header.size_after_magic, bytes.size() - 8);
    ExpectSameVideo(in, out);
    EXPECT_EQ(out.tracks.id, c.want_ids);
    for (size_t t = 0; t < c.want_from.size(); ++t) {
      const int from = c.want_from[t];
      if (from < 0) {
        EXPECT_EQ(out.tracks.format[t], kTrackTransform | kTrack16Bit | kToneRate);
        continue;
      }
      EXPECT_EQ(out.tracks.format[t], in.tracks.format[from]);
      EXPECT_EQ(out.tracks.largest_decoded[t], in.tracks.largest_decoded[from]);
      for (size_t k = 0; k < in.audio.size(); ++k) EXPECT_EQ(out.audio[k][t], in.audio[k][from]) << "frame " << k;
    }
    // A descriptor an input track matched is marked used; the others keep their rate.
    for (const auto &d : descriptors_) {
      const bool matched = d.track_id == kFirstId || d.track_id == kSecondId;
      EXPECT_EQ(d.sample_rate == 0, matched) << "id " << d.track_id;
    }
    std::remove(output_.c_str());
  }
}

// The expected decoded track: `silence` samples of nothing, then the tone, cut to
// the track's length.
std::vector<int16_t> Delayed(const Tone &tone, size_t silence, size_t length) {
  std::vector<int16_t> want(silence, 0);
  want.insert(want.end(), tone.pcm.begin(), tone.pcm.end());
  want.resize(length, 0);
  return want;
}

TEST_F(MixTest, NewAudioDecodesToTheCallersSamplesAfterTheDelay) {
  constexpr size_t kTrackSamples = kToneRate * kMovieSeconds;
  struct Case {
    int32_t delay;
    size_t silence_samples;
  } cases[] = {
      {0, 0},
      {1, 0},                 // 1: no frames of silence
      {4, 5512},              // 3 frames at 12 per second, whole 4-byte groups
      {-250, 5512},           // 250 ms, likewise
      {-1000, kTrackSamples}, // the whole one-second movie
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.delay);
    Tone tone(kToneRate, 10 * kMovieSeconds);
    ASSERT_NE(Mix({tone.Descriptor(9)}, c.delay), 0u);
    const auto decoded = DecodeTrack(output_, 2);
    ASSERT_EQ(decoded.size(), kTrackSamples);
    const auto want = Delayed(tone, c.silence_samples, kTrackSamples);
    if (c.silence_samples < kTrackSamples) {
      EXPECT_GT(SnrDb(want, decoded), 15.0);
      EXPECT_GE(tone.given, 2 * (kTrackSamples - c.silence_samples));
    } else {
      EXPECT_LT(tone.given, 4096u);  // asked at most to fill the last coded frame
    }
    // Quiet up to where the transform's window reaches the first sound.
    EXPECT_LT(MeanLevel(decoded, 0, c.silence_samples > 1024 ? c.silence_samples - 1024 : 0), 4.0);
  }
}

TEST_F(MixTest, ARateGivenInFullRetimesTheMovieAndItsNewAudio) {
  struct Case {
    uint32_t num, den;
    uint32_t want_num, want_den;
  } cases[] = {{0, 0, 12, 1}, {0, 5, 12, 1}, {24, 0, 12, 1}, {24, 1, 24, 1}, {48, 8, 48, 8}};
  const Parsed in = Parse(original_);
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.num << "/" << c.den);
    Tone tone(kToneRate, 20);
    ASSERT_NE(Mix({tone.Descriptor(9)}, 0, c.num, c.den), 0u);
    const Parsed out = Parse(ReadBytes(output_));
    ASSERT_TRUE(out.ok);
    ExpectSameVideo(in, out);
    EXPECT_EQ(out.header.rate_num, c.want_num);
    EXPECT_EQ(out.header.rate_den, c.want_den);
    // The new track lasts as long as the movie does at its new rate.
    // (bytes rounded up to whole 4-byte groups)
    const size_t samples = (2 * size_t{kToneRate} * kInputFrames * c.want_den / c.want_num + 3) / 4 * 2;
    const auto decoded = DecodeTrack(output_, 2);
    EXPECT_EQ(decoded.size(), samples);
    EXPECT_GT(SnrDb(Delayed(tone, 0, samples), decoded), 15.0);
  }
}

TEST_F(MixTest, MixingOverTheInputsOwnNameReplacesIt) {
  output_ = input_;
  Tone tone(kToneRate, 10);
  const uint32_t size = Mix({tone.Descriptor(9), Removal(kFirstId)});
  const auto bytes = ReadBytes(input_);
  ASSERT_EQ(size, bytes.size());
  EXPECT_FALSE(Exists(input_ + ".tmp"));
  const Parsed out = Parse(bytes);
  ASSERT_TRUE(out.ok);
  ExpectSameVideo(Parse(original_), out);
  EXPECT_EQ(out.tracks.id, (std::vector<uint32_t>{kSecondId, 9}));
  EXPECT_GT(SnrDb(tone.pcm, DecodeTrack(input_, 1)), 15.0);
}

TEST_F(MixTest, AMovieInsideALargerFileIsReadFromItsOffset) {
  constexpr uint32_t kOffset = 1000;
  std::vector<uint8_t> larger(kOffset + original_.size() + 64, 0xA5);
  std::fill_n(larger.begin(), kOffset, 0x5A);
  std::copy(original_.begin(), original_.end(), larger.begin() + kOffset);
  const std::string container = folder_ + "/player.bin";
  ASSERT_TRUE(WriteFile(container, larger));

  Tone plain_tone(kToneRate, 10), embedded_tone(kToneRate, 10);
  ASSERT_NE(Mix({plain_tone.Descriptor(9), Removal(kSecondId)}), 0u);
  const auto plain = ReadBytes(output_);
  std::vector<ZelmTrackDesc> descriptors{embedded_tone.Descriptor(9), Removal(kSecondId)};
  const std::string embedded_out = folder_ + "/embedded.zlm";
  ASSERT_NE(ZelmMix(container.c_str(), embedded_out.c_str(), kOffset, 0, 0, 0, 2, descriptors.data(), &Progress), 0u);
  EXPECT_EQ(ReadBytes(embedded_out), plain);  // a plain file starting at 0, as from the plain input
  EXPECT_EQ(reports().back().record.input_size, larger.size());
}

TEST_F(MixTest, ACancelLeavesNoFileAndKeepsAnExistingOutput) {
  ASSERT_TRUE(WriteFile(output_, {'o', 'l', 'd'}));
  cancel_at() = 3;
  Tone tone(kToneRate, 10);
  EXPECT_NE(Mix({tone.Descriptor(9)}), 0u);  // the size written, as for a finished mix
  EXPECT_EQ(ReadBytes(output_), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(Exists(output_ + ".tmp"));
  ASSERT_EQ(reports().size(), 4u);  // frames 0 to 3 were asked about, and the mix stopped
  EXPECT_EQ(reports().back().record.frame, 3u);
}

TEST_F(MixTest, TheProgressRecordDescribesTheMixAndReachesTheSampleCallbacks) {
  Tone tone(kToneRate, 10);
  ASSERT_NE(Mix({tone.Descriptor(9)}, 0, 24, 2), 0u);
  ASSERT_EQ(reports().size(), kInputFrames);
  uint32_t last_position = 0;
  for (uint32_t k = 0; k < kInputFrames; ++k) {
    const Report &r = reports()[k];
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.record.frame, k);
    EXPECT_EQ(r.record.input_size, original_.size());
    EXPECT_EQ(r.record.width, 40u);
    EXPECT_EQ(r.record.height, 24u);
    EXPECT_EQ(r.record.frames, kInputFrames);
    EXPECT_EQ(r.record.rate_num, 24u);
    EXPECT_EQ(r.record.rate_den, 2u);
    EXPECT_NE(r.record.track, nullptr);
    EXPECT_GT(r.record.output_pos, last_position);
    last_position = r.record.output_pos;
    EXPECT_EQ(r.address, reports()[0].address);
  }
  EXPECT_EQ(reports()[0].record.output_pos, FirstFrameOffset(3, kInputFrames + 3));
  ASSERT_FALSE(tone.owners_seen.empty());
  for (void *owner : tone.owners_seen) EXPECT_EQ(owner, reports()[0].address);

  reports().clear();
  ASSERT_NE(Mix({Removal(kFirstId)}), 0u);
  EXPECT_EQ(reports()[0].record.track, nullptr);  // no coded track
}

TEST_F(MixTest, EveryRevisionAndVideoLayoutIsCopiedUnchanged) {
  struct Case {
    Revision revision;
    uint32_t flags;
  } cases[] = {{Revision::kF, 0}, {Revision::kG, kVideoGrey}, {Revision::kI, kVideoAlpha},
               {Revision::kI, kVideoGrey | kVideoAlpha | (3u << kVideoScaleShift)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<char>(c.revision));
    original_ = InputMovie(c.revision, c.flags);
    ASSERT_TRUE(WriteFile(input_, original_));
    Tone tone(kToneRate, 10);
    ASSERT_NE(Mix({tone.Descriptor(kSecondId)}), 0u);
    const Parsed out = Parse(ReadBytes(output_));
    ASSERT_TRUE(out.ok);
    ExpectSameVideo(Parse(original_), out);
  }
}

}  // namespace
}  // namespace zelm::testing
