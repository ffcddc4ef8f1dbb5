// Audio tracks in the decoder, through a fake back end: what reaches the back end for
// every coding, which tracks open, the pacing by the master track, overflows, silence
// when the device runs dry, pausing and resuming, and the utility library's reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fake_back_end.h"
#include "sound_chunks.h"
#include "vex/decoder/state.h"
#include "vexor.h"

namespace vexor::testing {
namespace {

struct OpenMovie {
  std::vector<uint8_t> bytes;
  Vex *vex = nullptr;
  OpenMovie(const Movie &m, uint32_t flags) : bytes(WriteMovie(m)) {
    vex = VexOpen(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | flags, -1);
  }
  ~OpenMovie() { VexClose(vex); }
  DecoderState &state() { return *vex->Private; }
  Track &track(int k) { return *state().sound.tracks[static_cast<size_t>(k)]; }
};

constexpr uint32_t kAllTracks = 0x7Fu << 13;

struct CodingCase {
  const char *name;
  TrackFormat format;
};

TrackFormat Format(bool stereo, bool wide, Coding c, uint32_t rate = 22050) {
  TrackFormat f;
  f.stereo = stereo;
  f.wide = wide;
  f.coding = c;
  f.rate = rate;
  return f;
}

class EveryCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(EveryCoding, BackEndGetsTheDecodedTrackAndVexGetTrackDataAgrees) {
  const TrackFormat f = GetParam().format;
  SoundMovie sm = MakeSoundMovie(f, 12, 66, 1);
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, kAllTracks);
  ASSERT_NE(m.vex, nullptr);
  EXPECT_EQ(m.vex->OpenFlags & kAllTracks, VEX_OPEN_TRACK(1));
  for (uint32_t i = 0; i < 12; ++i) {
    VexDecodeFrame(m.vex);
    back_end.Service();
    if (i + 1 < 12) VexAdvance(m.vex);
  }
  EXPECT_EQ(back_end.taken[1], sm.decoded);

  // The utility library's read of the same chunks, from a fresh open.
  OpenMovie again(sm.movie, VEX_OPEN_TRACK(1));
  std::vector<uint8_t> read;
  std::vector<uint8_t> buffer(1 << 16);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(VexGetTrackData(again.vex, buffer.data(), VEX_OPEN_TRACK(0)), 0u);  // not opened
    uint32_t n = VexGetTrackData(again.vex, buffer.data(), VEX_OPEN_TRACK(1) | VEX_OPEN_TRACK(3));
    read.insert(read.end(), buffer.begin(), buffer.begin() + n);
    VexAdvance(again.vex);
  }
  EXPECT_EQ(read, sm.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, EveryCoding,
    ::testing::Values(CodingCase{"Raw8Mono", Format(false, false, Coding::kRaw, 11025)},
                      CodingCase{"Raw8Stereo", Format(true, false, Coding::kRaw)},
                      CodingCase{"Raw16Mono", Format(false, true, Coding::kRaw)},
                      CodingCase{"Raw16Stereo", Format(true, true, Coding::kRaw, 44100)},
                      CodingCase{"Dpcm8Mono", Format(false, false, Coding::kDpcm)},
                      CodingCase{"Dpcm16Stereo", Format(true, true, Coding::kDpcm)},
                      CodingCase{"TransformMono", Format(false, true, Coding::kTransform)},
                      CodingCase{"TransformStereo", Format(true, true, Coding::kTransform, 44100)}),
    [](const auto &info) { return std::string(info.param.name); });

// Chunks that claim more than the caller's buffer holds (damaged files): the read
// stops at two seconds of the track, or at the capacity the caller gives.
TEST(TrackData, DamagedChunksStopAtTheBuffer) {
  const TrackFormat raw = Format(false, false, Coding::kRaw, 8000);  // 16000 bytes in two seconds
  const TrackFormat dpcm = Format(true, true, Coding::kDpcm, 8000);  // 64000
  struct Case {
    const char *name;
    TrackFormat format;
    std::vector<uint8_t> body;
    uint32_t two_seconds;
  } cases[] = {
      {"raw chunk of 40000 bytes", raw, TestSignal(raw, 40000), 16000},
      {"packet claiming 400000 bytes", dpcm, [&] {
         std::vector<uint8_t> b = DpcmChunk(TestSignal(dpcm, 400), true, true);
         const uint32_t claim = 400000;
         std::memcpy(b.data(), &claim, 4);
         return b;
       }(), 64000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SoundMovie sm = MakeSoundMovie(c.format, 2, 1000, 0);
    sm.movie.frames[0].audio[0].second = c.body;
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
    ASSERT_NE(m.vex, nullptr);
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> buffer(c.two_seconds + kGuard, 0xA5);
    EXPECT_EQ(VexGetTrackData(m.vex, buffer.data(), VEX_OPEN_TRACK(0)), c.two_seconds);
    EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t b) { return b == 0xA5; }));

    // Callers who size their own buffer: whole sample frames within the capacity,
    // by track bits or by track number.
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    const uint32_t frame = c.format.frame_bytes();
    EXPECT_EQ(VexGetTrackDataBounded(m.vex, VEX_OPEN_TRACK(0), buffer.data(), 101), 101 / frame * frame);
    EXPECT_EQ(buffer[101 / frame * frame], 0xA5);
    EXPECT_EQ(VexGetTrackDataBounded(m.vex, 0, buffer.data(), 40), 40u);
    EXPECT_EQ(VexGetTrackDataBounded(m.vex, 1, buffer.data(), 40), 0u);  // not opened
    EXPECT_EQ(VexGetTrackDataBounded(m.vex, VEX_OPEN_TRACK(0), buffer.data(), 0), 0u);
  }
}

TEST(Tracks, OpenFlagsChooseTracksAndBadOnesAreDropped) {
  SoundMovie sm = MakeSoundMovie(Format(false, true, Coding::kRaw), 3, 66, 0);
  sm.movie.track_info[1] = sm.movie.track_info[0];
  sm.movie.track_info[2] = sm.movie.track_info[0];
  sm.movie.track_info[3] = sm.movie.track_info[0] & ~(1u << 30);  // not present
  sm.movie.track_info[4] = (1u << 30);                            // rate 0
  sm.movie.track_info[5] = sm.movie.track_info[0];
  FakeBackEnd back_end;
  back_end.refuse_track[5] = true;  // its device cannot open
  {
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0) | VEX_OPEN_TRACK(2));  // /T5
    ASSERT_NE(m.vex, nullptr);
    EXPECT_EQ(back_end.opened, (std::vector<int>{0, 2}));
    EXPECT_EQ(m.vex->OpenFlags & kAllTracks, VEX_OPEN_TRACK(0) | VEX_OPEN_TRACK(2));
  }
  back_end.opened.clear();
  {
    OpenMovie m(sm.movie, kAllTracks);
    ASSERT_NE(m.vex, nullptr);
    EXPECT_EQ(back_end.opened, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.state().sound.master, 0);
    // A frame with chunks for one track only leaves the other rings alone.
    VexDecodeFrame(m.vex);
    back_end.Service();
    EXPECT_EQ(back_end.taken[0].size(), sm.bytes_per_frame);
    EXPECT_TRUE(back_end.taken[1].empty());
  }
  EXPECT_EQ(back_end.closes, 3 + 2);
}

// Track words a file may claim: rates outside 8000..192000 Hz drop the track; the
// ring holds two frames and a second, a frame counting at most two seconds.
TEST(Tracks, ImpossibleRatesAreDroppedAndRingsStaySmall) {
  struct Case {
    uint32_t rate;
    int32_t frame_rate;
    bool opens;
    size_t ring;
  } cases[] = {
      {7999, 66, false, 0},
      {8000, 66, true, 36864},         // 32000 a second, 2112 a frame
      {192000, 66, true, 872448},      // 768000 a second, 50688 a frame
      {192001, 66, false, 0},
      {0xFFFFFF, 66, false, 0},
      {192000, 100000, true, 3842048},  // 100-second frames: five seconds
  };
  FakeBackEnd back_end;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    SoundMovie sm = MakeSoundMovie(Format(true, true, Coding::kRaw, 8000), 2, 66, 0);
    sm.movie.frame_rate = c.frame_rate;
    for (uint32_t &info : sm.movie.track_info) info = (sm.movie.track_info[0] & ~kTrackRateMask) | c.rate;
    OpenMovie m(sm.movie, kAllTracks);
    ASSERT_NE(m.vex, nullptr);
    EXPECT_EQ(m.vex->OpenFlags & kAllTracks, c.opens ? kAllTracks : 0u);
    if (c.opens) {
      EXPECT_EQ(m.track(6).out.ring.size(), c.ring);
    }
  }
}

TEST(Tracks, ReplacedFrameRatePlaysFasterAndRingsHoldTwoFramesAndASecond) {
  SoundMovie sm = MakeSoundMovie(Format(true, true, Coding::kRaw), 3, -6667, 0);  // 15 fps
  FakeBackEnd back_end;
  {
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
    EXPECT_EQ(back_end.rate[0], 22050u);
    // 88200 bytes a second, 5880 a frame: 2 frames and a second in 4096-byte steps.
    EXPECT_EQ(m.track(0).out.ring.size(), 102400u);
  }
  VexSetFrameRate(30);
  {
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0) | VEX_OPEN_SET_RATE);
    EXPECT_EQ(back_end.rate[0], 22050u * 6667 / 3333);
  }
  VexSetFrameRate(0);
}

TEST(Tracks, WaitAndLateFollowThePlayedPosition) {
  SoundMovie sm = MakeSoundMovie(Format(false, true, Coding::kRaw), 40, -6667, 0);
  const uint64_t per_frame = sm.bytes_per_frame;  // 2940
  const uint64_t half_second = 22050;
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
  Vex *v = m.vex;
  EXPECT_EQ(VexWait(v), 0u);  // nothing decoded yet
  EXPECT_EQ(VexDecodeFrame(v), 0u);
  VexAdvance(v);
  back_end.played[0] = per_frame - 9;
  EXPECT_EQ(VexWait(v), 1u);
  back_end.played[0] = per_frame - 8;
  EXPECT_EQ(VexWait(v), 0u);
  EXPECT_EQ(VexWait(v), 0u);  // shown: no more waiting for this frame
  // Far behind: once the sound is half a second past the frame's end, it is late.
  back_end.played[0] = 2 * per_frame + half_second - 1;
  EXPECT_EQ(VexDecodeFrame(v), 0u);
  VexAdvance(v);
  back_end.played[0] = 3 * per_frame + half_second;
  EXPECT_EQ(VexDecodeFrame(v), 1u);
  VexSummary s{};
  VexGetSummary(v, &s);
  EXPECT_EQ(s.FramesSkipped, 0u);  // nothing is drawn without a target anyway
}

TEST(Tracks, AccumulatorsRebaseWithoutMovingThePosition) {
  SoundMovie sm = MakeSoundMovie(Format(true, true, Coding::kRaw, 44100), 60, -6667, 0);
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
  bool rebased = false;
  for (int i = 0; i < 60; ++i) {
    VexDecodeFrame(m.vex);
    Track &t = m.track(0);
    rebased |= t.clock_base >= 256000;
    // Every frame's end lies where its chunk's bytes end.
    EXPECT_EQ(t.clock_base + t.wait_acc / 1024, t.queued) << i;
    back_end.played[0] = t.queued;
    back_end.Service();
    VexAdvance(m.vex);
  }
  EXPECT_TRUE(rebased);
}

TEST(Tracks, OversizedChunksAreCutAndCounted) {
  // A chunk of 40000 bytes at 8000 Hz 8-bit, far more than the ring of two frames and
  // a second.
  const TrackFormat f = Format(false, false, Coding::kRaw, 8000);
  SoundMovie sm = MakeSoundMovie(f, 2, 1000, 0);
  sm.movie.frames[0].audio[0].second = TestSignal(f, 40000);
  sm.decoded = sm.movie.frames[0].audio[0].second;
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
  Track &t = m.track(0);
  const uint32_t ring = static_cast<uint32_t>(t.out.ring.size());
  ASSERT_LT(ring, 40000u);
  VexDecodeFrame(m.vex);
  EXPECT_EQ(t.overflows, 1u);
  EXPECT_EQ(t.out.pending.load(), ring);
  back_end.Service();
  EXPECT_EQ(back_end.taken[0].size(), ring);
  EXPECT_TRUE(std::equal(back_end.taken[0].begin(), back_end.taken[0].end(), sm.decoded.begin()));
}

TEST(Tracks, StarvedDeviceGetsASilenceLeadAndTheFrameWaitsForIt) {
  SoundMovie sm = MakeSoundMovie(Format(false, true, Coding::kRaw), 20, -6667, 0);
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
  Track &t = m.track(0);
  VexDecodeFrame(m.vex);
  back_end.Service();
  VexAdvance(m.vex);
  const uint64_t lead = t.silence_lead;
  EXPECT_EQ(lead, 44100u + sm.bytes_per_frame);  // a frame and a second
  back_end.played[0] = sm.bytes_per_frame;
  t.out.starved = true;
  VexDecodeFrame(m.vex);
  back_end.Service();
  std::vector<uint8_t> &got = back_end.taken[0];
  ASSERT_EQ(got.size(), sm.bytes_per_frame * 2 + lead);
  EXPECT_TRUE(std::all_of(got.begin() + sm.bytes_per_frame, got.begin() + sm.bytes_per_frame + lead,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(got.end() - sm.bytes_per_frame, got.end(), sm.decoded.begin() + sm.bytes_per_frame));
  VexSummary s{};
  VexGetSummary(m.vex, &s);
  EXPECT_EQ(s.SoundSkips, 1u);
  // The next frame is due when the second frame's sound has played, after the lead.
  VexAdvance(m.vex);
  back_end.played[0] = 2 * sm.bytes_per_frame + lead - 9;
  EXPECT_EQ(VexWait(m.vex), 1u);
  back_end.played[0] += 1;
  EXPECT_EQ(VexWait(m.vex), 0u);
}

TEST(Tracks, ResumeWherePausedContinuesTheSound) {
  SoundMovie sm = MakeSoundMovie(Format(true, false, Coding::kRaw), 10, -6667, 0);
  FakeBackEnd back_end;
  OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
  Track &t = m.track(0);
  VexDecodeFrame(m.vex);
  back_end.Service();
  VexAdvance(m.vex);
  VexDecodeFrame(m.vex);  // pending, not yet taken
  EXPECT_EQ(VexSetSound(m.vex, 0), 1u);
  EXPECT_TRUE(back_end.paused[0]);
  EXPECT_EQ(t.out.pending.load(), 0u);
  EXPECT_EQ(t.queued, sm.bytes_per_frame);  // the dropped frame no longer counts
  EXPECT_EQ(VexWait(m.vex), 1u);            // without sound the clock paces
  back_end.played[0] = sm.bytes_per_frame;
  EXPECT_EQ(VexSetSound(m.vex, 1), 1u);
  EXPECT_FALSE(back_end.paused[0]);
  // The frame taken back plays again, and the next frame is due right after it.
  EXPECT_EQ(t.out.pending.load(), sm.bytes_per_frame);
  back_end.played[0] = 2 * sm.bytes_per_frame - 9;
  EXPECT_EQ(VexWait(m.vex), 1u);
  back_end.played[0] += 1;
  EXPECT_EQ(VexWait(m.vex), 0u);
  VexAdvance(m.vex);
  VexDecodeFrame(m.vex);
  back_end.Service();
  const std::vector<uint8_t> &got = back_end.taken[0];
  ASSERT_EQ(got.size(), 3 * sm.bytes_per_frame);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), sm.decoded.begin()));

  VexSetSound(m.vex, 0);
  back_end.refuse_resume = true;
  EXPECT_EQ(VexSetSound(m.vex, 1), 0u);
}

// After a step to another frame while paused, or when forced, the device starts on
// a lead of silence and the next frame's sound follows it.
TEST(Tracks, ResumeAtAnotherFrameOrForcedStartsOnSilence) {
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "stepped");
    SoundMovie sm = MakeSoundMovie(Format(true, false, Coding::kRaw), 10, -6667, 0);
    FakeBackEnd back_end;
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
    Track &t = m.track(0);
    VexDecodeFrame(m.vex);
    back_end.Service();
    VexAdvance(m.vex);
    VexDecodeFrame(m.vex);
    VexSetSound(m.vex, 0);
    if (!forced) {
      VexAdvance(m.vex);  // a step while paused: no sound is decoded
      VexDecodeFrame(m.vex);
    }
    EXPECT_EQ(VexSetSound(m.vex, forced ? 2 : 1), 1u);
    EXPECT_EQ(t.out.pending.load(), t.silence_lead);
    VexAdvance(m.vex);
    VexDecodeFrame(m.vex);
    back_end.Service();
    const std::vector<uint8_t> &got = back_end.taken[0];
    ASSERT_EQ(got.size(), 2 * sm.bytes_per_frame + t.silence_lead);
    EXPECT_TRUE(std::all_of(got.begin() + sm.bytes_per_frame, got.end() - sm.bytes_per_frame,
                            [](uint8_t b) { return b == 0x80; }));
    const uint32_t next = forced ? 2 : 3;
    EXPECT_TRUE(std::equal(got.end() - sm.bytes_per_frame, got.end(), sm.decoded.begin() + next * sm.bytes_per_frame));
  }
}

// Looping goes on playing: no reset, every frame's sound once per round, in order;
// with a ring frame its sound leads into frame 1's. Seeking to frame 1 still resets.
TEST(Tracks, LoopingKeepsTheSoundContinuous) {
  for (const bool ring : {false, true}) {
    SCOPED_TRACE(ring ? "ring frame" : "no ring frame");
    SoundMovie sm = MakeSoundMovie(Format(false, false, Coding::kDpcm), 4, -6667, 0);
    if (ring) sm.movie.flags = 1;  // the fourth record becomes the ring frame
    FakeBackEnd back_end;
    OpenMovie m(sm.movie, VEX_OPEN_TRACK(0));
    const std::vector<int> order = ring ? std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1, 2}
                                        : std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0};
    std::vector<uint8_t> expected;
    for (int record : order) {
      auto from = sm.decoded.begin() + record * sm.bytes_per_frame;
      expected.insert(expected.end(), from, from + sm.bytes_per_frame);
      VexDecodeFrame(m.vex);
      back_end.Service();
      back_end.played[0] = m.track(0).queued;
      EXPECT_EQ(VexWait(m.vex), 0u);  // due as its sound ends, as within a round
      VexAdvance(m.vex);
    }
    EXPECT_EQ(back_end.resets, 0);
    EXPECT_EQ(back_end.taken[0], expected);

    VexGoto(m.vex, 1);
    EXPECT_EQ(back_end.resets, 1);
    EXPECT_EQ(m.track(0).queued, 0u);
    EXPECT_EQ(m.track(0).wait_acc, 0u);
  }
}

}  // namespace
}  // namespace vexor::testing
