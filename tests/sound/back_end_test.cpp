// The player's two sound back ends on clock-driven fake devices and the manual clock:
// a movie plays gap-free with the picture in step, a starved device gets silence,
// pausing, devices that fail, and the service guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fake_audio_port.h"
#include "platform/clock.h"
#include "player/sound/callback_back_end.h"
#include "player/sound/sound_output.h"
#include "sound_chunks.h"
#include "vex/decoder/state.h"
#include "vexor.h"

namespace orv::player::sound {
namespace {

using vexor::testing::Coding;
using vexor::testing::SoundMovie;
using vexor::testing::TrackFormat;

// Runs movies with sound against a fake audio port on a manual clock, so device timing is exact
// and repeatable. Rig opens a movie from memory on a SoundOutput; Step moves the clock and the
// devices together, WaitForFrame steps until the decoder is ready, and Played gathers what the
// devices put out for comparison with the track. The port is owned by the output and only borrowed
// here, and the movie's bytes must outlive the open Vex. Tests that need a special port or back
// end before the movie opens build these parts by hand instead.
struct Rig {
  platform::ManualClock clock;
  // Borrowed from output, and so valid until output is reset.
  testing::FakePort *port = nullptr;
  std::unique_ptr<SoundOutput> output;
  // The open movie reads from this memory, so it must not be changed or freed while vex is open.
  std::vector<uint8_t> bytes;
  Vex *vex = nullptr;

  Rig(bool callback, const vexor::testing::Movie &movie, uint32_t flags = VEX_OPEN_TRACK(0)) {
    auto p = std::make_unique<testing::FakePort>();
    // The raw pointer is taken before the port is moved into the output.
    port = p.get();
    output = std::make_unique<SoundOutput>(callback, std::move(p));
    bytes = vexor::testing::WriteMovie(movie);
    // The back end is passed in explicitly, so no default has to be set and cleared around the
    // test.
    vex = vexor::OpenMovie(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | flags, -1, bytes.size(),
                           output->back_end());
  }
  ~Rig() {
    // The movie goes first because it still uses the back end that belongs to output.
    VexClose(vex);
    output.reset();
  }
  // Moves time one millisecond at a time, clock first and then the devices, so that they see the
  // new time.
  void Step(uint32_t ms = 1) {
    for (uint32_t i = 0; i < ms; ++i) {
      clock.AdvanceMillis(1);
      port->AdvanceAll();
      // The count starts afresh in each call, so the timer fires only in calls of at least 75 ms:
      // Step(500) ticks 6 times, Step(1) and Step(3) not at all.
      if (i % 75 == 74) port->Tick();
    }
  }
  // The player's wait: until the decoder says go.
  void WaitForFrame() {
    while (VexWait(vex)) Step();
  }
  // Lets the devices play out what they were given.
  void Drain(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      // Step(1) never reaches a timer tick, so the back end is serviced here before each
      // millisecond.
      output->back_end()->Service();
      Step();
    }
  }
  std::vector<uint8_t> Played() {
    std::vector<uint8_t> all;
    // Output of closed devices comes before that of live ones. A back end that closes its device
    // on pause and opens another thus still yields one stream in playing order.
    for (auto &o : port->closed_output) all.insert(all.end(), o.begin(), o.end());
    for (auto *d : port->live) all.insert(all.end(), d->played.begin(), d->played.end());
    return all;
  }
};

// Where the track's bytes begin in what was played (they begin with a non-silent value).
size_t DataStart(const std::vector<uint8_t> &played, uint8_t silence) {
  // With silence 0x80, the bytes 80 80 80 85 give 3. If everything is silence the result is
  // played.size(), which callers read as nothing heard yet.
  auto it = std::find_if(played.begin(), played.end(), [&](uint8_t b) { return b != silence; });
  return static_cast<size_t>(it - played.begin());
}

// One playback run; callback chooses between the callback back end and the queue one.
struct PlayCase {
  const char *name;
  bool callback;
  TrackFormat format;
  uint32_t frames;
};

class BackEndPlays : public ::testing::TestWithParam<PlayCase> {};

TEST_P(BackEndPlays, WholeTrackWithoutGapsAndPictureWithinAFrame) {
  const PlayCase &c = GetParam();
  SoundMovie sm = vexor::testing::MakeSoundMovie(c.format, c.frames, -6667, 0);  // 15 fps
  Rig rig(c.callback, sm.movie);
  ASSERT_NE(rig.vex, nullptr);
  // The flag stays set only if the sound device opened, so this makes sure the run really has
  // sound.
  ASSERT_EQ(rig.vex->OpenFlags & VEX_OPEN_TRACK(0), VEX_OPEN_TRACK(0));
  // Raw and DPCM 8-bit samples are centred on 0x80; 16-bit and transform output is silent at 0.
  const uint8_t silence = c.format.wide || c.format.coding == Coding::kTransform ? 0 : 0x80;
  for (uint32_t i = 0; i < c.frames; ++i) {
    rig.WaitForFrame();
    // The sound heard so far against the frame about to be shown.
    std::vector<uint8_t> played = rig.Played();
    size_t start = DataStart(played, silence);
    // Leading silence is left out, since it is padding before the track and says nothing about
    // sync.
    int64_t heard = start < played.size() ? static_cast<int64_t>(played.size() - start) : 0;
    // At frame i the sound may be one frame ahead or behind. For 8-bit mono at 11025 Hz a frame is
    // about 735 bytes, so at frame 10 between 6615 and 8085 bytes must have been heard.
    ASSERT_LE(std::abs(heard - static_cast<int64_t>(i) * sm.bytes_per_frame), int64_t{sm.bytes_per_frame})
        << "frame " << i;
    EXPECT_EQ(VexDecodeFrame(rig.vex), 0u) << i;
    // There is no advance after the last frame, so playback stays there while the sound runs out.
    if (i + 1 < c.frames) VexAdvance(rig.vex);
    rig.Step(3);  // drawing takes time too
  }
  // Gives the devices time to play what is still queued behind the last picture.
  rig.Drain(300);
  std::vector<uint8_t> played = rig.Played();
  size_t start = DataStart(played, silence);
  // std::equal below takes no end for the second range, so the length has to be checked first.
  ASSERT_GE(played.size(), start + sm.decoded.size());
  // The whole track must appear as one unbroken run; a silent block slipped in anywhere would
  // shift the rest and fail.
  EXPECT_TRUE(std::equal(sm.decoded.begin(), sm.decoded.end(), played.begin() + static_cast<std::ptrdiff_t>(start)));
  VexSummary s{};
  VexGetSummary(rig.vex, &s);
  EXPECT_EQ(s.SoundSkips, 0u);
}

// Here wide means 16-bit samples, as the formats checked in the pause test show.
TrackFormat Format(bool stereo, bool wide, Coding coding, uint32_t rate) {
  TrackFormat f;
  f.stereo = stereo;
  f.wide = wide;
  f.coding = coding;
  f.rate = rate;
  return f;
}

// At 15 frames per second 45 frames last 3 seconds and 300 last 20, long enough for a slow drift
// between sound and picture to show. The names serve as test names, so they must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Sound, BackEndPlays,
    ::testing::Values(PlayCase{"QueueRaw8Mono", false, Format(false, false, Coding::kRaw, 11025), 45},
                      PlayCase{"QueueRaw16StereoLong", false, Format(true, true, Coding::kRaw, 44100), 300},
                      PlayCase{"QueueDpcm16Mono", false, Format(false, true, Coding::kDpcm, 22050), 45},
                      PlayCase{"QueueTransformStereo", false, Format(true, true, Coding::kTransform, 22050), 45},
                      PlayCase{"CallbackRaw8Stereo", true, Format(true, false, Coding::kRaw, 22050), 45},
                      PlayCase{"CallbackRaw16MonoLong", true, Format(false, true, Coding::kRaw, 44100), 300},
                      PlayCase{"CallbackDpcm8Stereo", true, Format(true, false, Coding::kDpcm, 22050), 45},
                      PlayCase{"CallbackTransformMono", true, Format(false, true, Coding::kTransform, 44100), 45}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameter is true for the callback back end and false for the queue one.
class EachBackEnd : public ::testing::TestWithParam<bool> {};

TEST_P(EachBackEnd, StarvedDeviceGetsSilenceAndCountsASoundSkip) {
  SoundMovie sm = vexor::testing::MakeSoundMovie(Format(false, true, Coding::kRaw, 22050), 8, -6667, 0);
  Rig rig(GetParam(), sm.movie);
  for (int i = 0; i < 8; ++i) {
    rig.WaitForFrame();
    VexDecodeFrame(rig.vex);
    VexAdvance(rig.vex);
    // 400 ms is six frame times. The back end is serviced throughout, but no frame is decoded, so
    // no new sound reaches it.
    if (i == 3) rig.Drain(400);  // the decoder stalls; the device runs dry
  }
  VexSummary s{};
  VexGetSummary(rig.vex, &s);
  // The whole gap counts as one skip, however much silence fills it.
  EXPECT_EQ(s.SoundSkips, 1u);
}

TEST_P(EachBackEnd, PauseAndResumeKeepTheFormatAndGoOn) {
  SoundMovie sm = vexor::testing::MakeSoundMovie(Format(true, true, Coding::kRaw, 22050), 10, -6667, 0);
  Rig rig(GetParam(), sm.movie);
  for (int i = 0; i < 3; ++i) {
    rig.WaitForFrame();
    VexDecodeFrame(rig.vex);
    VexAdvance(rig.vex);
  }
  EXPECT_EQ(VexSetSound(rig.vex, 0), 1u);
  std::vector<uint8_t> before = rig.Played();
  // Time passes without decoding or servicing, other than the timer ticks inside Step.
  rig.Step(500);
  std::vector<uint8_t> during = rig.Played();
  // Checked for the callback back end alone, as its device stays open and merely stops.
  if (GetParam()) {
    EXPECT_EQ(during.size(), before.size());  // a stopped buffer plays nothing
  }
  EXPECT_EQ(VexSetSound(rig.vex, 1), 1u);
  // A device opened on resume must get the same format as the first, or the rest of the track
  // would play wrongly.
  for (const AudioFormat &f : rig.port->opens) {
    EXPECT_EQ(f.rate, 22050u);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.bits, 16u);
  }
  // The waveOut-like back end closed its device on pause and opened it again.
  EXPECT_EQ(rig.port->opens.size(), GetParam() ? 1u : 2u);
  for (int i = 3; i < 10; ++i) {
    rig.WaitForFrame();
    EXPECT_EQ(VexDecodeFrame(rig.vex), 0u);
    if (i < 9) VexAdvance(rig.vex);
  }
  rig.Drain(300);
  std::vector<uint8_t> played = rig.Played();
  // The last frames play after the lead, whole.
  auto tail = std::vector<uint8_t>(sm.decoded.end() - 4 * sm.bytes_per_frame, sm.decoded.end());
  EXPECT_NE(std::search(played.begin(), played.end(), tail.begin(), tail.end()), played.end());
}

TEST_P(EachBackEnd, DeviceThatCannotOpenDropsTheTrackAndPlaybackGoesOn) {
  SoundMovie sm = vexor::testing::MakeSoundMovie(Format(false, false, Coding::kRaw, 11025), 4, -6667, 0);
  platform::ManualClock clock;
  auto port = std::make_unique<testing::FakePort>();
  // Set before the port is handed over, because the device is opened during OpenMovie.
  port->refuse = true;
  SoundOutput output(GetParam(), std::move(port));
  std::vector<uint8_t> bytes = vexor::testing::WriteMovie(sm.movie);
  Vex *vex = vexor::OpenMovie(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1,
                              bytes.size(), output.back_end());
  ASSERT_NE(vex, nullptr);
  // The movie still opens, and the cleared flag is how a caller learns that the track was dropped.
  EXPECT_EQ(vex->OpenFlags & VEX_OPEN_TRACK(0), 0u);
  EXPECT_EQ(VexDecodeFrame(vex), 0u);
  VexClose(vex);
}

INSTANTIATE_TEST_SUITE_P(Sound, EachBackEnd, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Callback" : "Queue"; });

TEST(QueueBackEnd, DeviceThatNeverTakesThePrimingBlockFailsAfterOneSecond) {
  SoundMovie sm = vexor::testing::MakeSoundMovie(Format(false, false, Coding::kRaw, 11025), 4, -6667, 0);
  platform::ManualClock clock;
  auto port = std::make_unique<testing::FakePort>();
  port->never_drain = true;
  testing::FakePort *raw = port.get();
  SoundOutput output(false, std::move(port));
  std::vector<uint8_t> bytes = vexor::testing::WriteMovie(sm.movie);
  const uint64_t before = clock.Nanos();
  Vex *vex = vexor::OpenMovie(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1,
                              bytes.size(), output.back_end());
  ASSERT_NE(vex, nullptr);
  EXPECT_EQ(vex->OpenFlags & VEX_OPEN_TRACK(0), 0u);
  // Nothing in this test moves the clock, so the full second passed in the wait inside OpenMovie.
  // An exact figure is possible because the clock is manual.
  EXPECT_EQ((clock.Nanos() - before) / 1000000, 1000u);
  EXPECT_EQ(raw->opens.size(), 1u);
  EXPECT_TRUE(raw->live.empty());  // the device was closed again
  VexClose(vex);
}

TEST(CallbackBackEnd, TimerRunsWhileBuffersLiveAndNestedPassesAreRefused) {
  SoundMovie sm = vexor::testing::MakeSoundMovie(Format(false, true, Coding::kRaw, 22050), 6, -6667, 0);
  platform::ManualClock clock;
  auto port = std::make_unique<testing::FakePort>();
  testing::FakePort *raw = port.get();
  auto back_end = std::make_unique<CallbackBackEnd>(*raw);
  // VexOpen takes no back end argument and uses the default one. It is reset at the end, before
  // back_end is destroyed, so that no dangling pointer stays behind.
  vexor::SetDefaultSoundBackEnd(back_end.get());
  std::vector<uint8_t> bytes = vexor::testing::WriteMovie(sm.movie);
  Vex *vex = VexOpen(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1);
  ASSERT_NE(vex, nullptr);
  EXPECT_EQ(raw->timer_starts, 1);
  EXPECT_EQ(raw->timer_period, 75u);
  // Makes a timer tick arrive while a pass is already under way. That nested pass must be turned
  // away and counted instead of filling the same buffers twice.
  raw->tick_inside_lock = true;  // the timer fires in the middle of a service pass
  VexDecodeFrame(vex);
  clock.AdvanceMillis(20);
  back_end->Service();
  EXPECT_GE(back_end->guarded_passes(), 1u);
  raw->tick_inside_lock = false;
  VexClose(vex);
  // Closing the movie releases its last buffer, and the timer has to stop with it.
  EXPECT_EQ(raw->timer_stops, 1);
  vexor::SetDefaultSoundBackEnd(nullptr);
}

}  // namespace
}  // namespace orv::player::sound
