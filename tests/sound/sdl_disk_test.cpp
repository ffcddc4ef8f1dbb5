// End to end on SDL's disk audio driver, which writes what a device plays to a file at
// the real pace: a short looping movie played by each back end comes out whole and
// gap-free.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "player/sound/sound_output.h"
#include "sound_chunks.h"
#include "support/media.h"
#include "vex/decoder/state.h"
#include "vexor.h"

namespace orv::player::sound {
namespace {

using vexor::testing::Coding;

// Whether the bytes the device played so far hold `wanted` in one piece.
bool Contains(const std::string &file, const std::vector<uint8_t> &wanted) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::search(played.begin(), played.end(), wanted.begin(), wanted.end()) != played.end();
}

struct DiskCase {
  const char *name;
  bool direct_sound;  // the callback back end, else the queue back end
  Coding coding;
  bool ring_frame;
};

class DiskDriver : public ::testing::TestWithParam<DiskCase> {};

// Two rounds of a looping movie: the sound of both comes out whole and in one piece,
// the loop point included (with a ring frame, its sound leads into frame 1's).
TEST_P(DiskDriver, LoopingMoviePlaysWholeAndGapFree) {
  const DiskCase &c = GetParam();
  const std::string file = orv::test::TempDir() + "/played.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  vexor::testing::TrackFormat f;
  f.rate = 22050;
  f.stereo = true;
  f.wide = true;
  f.coding = c.coding;
  // Eight frames at 15 frames a second, and the ring frame's record.
  constexpr uint32_t kFrames = 8;
  vexor::testing::SoundMovie sm = vexor::testing::MakeSoundMovie(f, c.ring_frame ? kFrames + 1 : kFrames, -6667, 0);
  if (c.ring_frame) sm.movie.flags = 1;
  std::vector<uint8_t> bytes = vexor::testing::WriteMovie(sm.movie);
  std::vector<uint8_t> expected;
  auto add = [&](uint32_t record) {
    auto from = sm.decoded.begin() + record * sm.bytes_per_frame;
    expected.insert(expected.end(), from, from + sm.bytes_per_frame);
  };
  for (uint32_t i = 0; i < kFrames; ++i) add(i);
  // The second round starts on the ring frame's sound (record kFrames), then frame 1.
  for (uint32_t i = 0; i < kFrames; ++i) add(c.ring_frame && i == 0 ? kFrames : i);
  {
    SoundOutput output(c.direct_sound);
    Vex *vex = vexor::OpenMovie(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1,
                                bytes.size(), output.back_end());
    ASSERT_NE(vex, nullptr);
    ASSERT_EQ(vex->OpenFlags & VEX_OPEN_TRACK(0), VEX_OPEN_TRACK(0)) << SDL_GetError();
    for (uint32_t i = 0; i < 2 * kFrames; ++i) {
      while (VexWait(vex)) platform::SleepMillis(2);
      VexDecodeFrame(vex);
      if (i + 1 < 2 * kFrames) VexAdvance(vex);
    }
    // Let the device play out what it holds: until both rounds are in the file, or
    // for at most three seconds on a busy machine.
    const uint64_t end = platform::MonotonicNanos() + 3'000'000'000ull;
    while (platform::MonotonicNanos() < end && !Contains(file, expected)) {
      output.back_end()->Service();
      platform::SleepMillis(20);
    }
    VexSummary s{};
    VexGetSummary(vex, &s);
    EXPECT_EQ(s.SoundSkips, 0u);
    VexClose(vex);
  }
  EXPECT_TRUE(Contains(file, expected)) << "two rounds of " << expected.size() / 2 << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Sound, DiskDriver,
                         ::testing::Values(DiskCase{"QueueRaw", false, Coding::kRaw, false},
                                           DiskCase{"CallbackDpcm", true, Coding::kDpcm, false},
                                           DiskCase{"QueueDpcmRingFrame", false, Coding::kDpcm, true},
                                           DiskCase{"CallbackRawRingFrame", true, Coding::kRaw, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::player::sound
