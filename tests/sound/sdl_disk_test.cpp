// End to end on SDL's disk audio driver, which writes what a device plays to a file at
// the real pace: a short movie played by each back end comes out whole and gap-free.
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
#include "vexor.h"

namespace orv::player::sound {
namespace {

using vexor::testing::Coding;

class DiskDriver : public ::testing::TestWithParam<bool> {};

TEST_P(DiskDriver, MoviePlaysWholeAndGapFree) {
  const std::string file = orv::test::TempDir() + "/played.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  vexor::testing::TrackFormat f;
  f.rate = 22050;
  f.stereo = true;
  f.wide = true;
  f.coding = GetParam() ? Coding::kDpcm : Coding::kRaw;
  // A second at 15 frames a second.
  vexor::testing::SoundMovie sm = vexor::testing::MakeSoundMovie(f, 15, -6667, 0);
  std::vector<uint8_t> bytes = vexor::testing::WriteMovie(sm.movie);
  {
    SoundOutput output(GetParam());
    Vex *vex = VexOpen(reinterpret_cast<const char *>(bytes.data()), VEX_OPEN_MEMORY | VEX_OPEN_TRACK(0), -1);
    ASSERT_NE(vex, nullptr);
    ASSERT_EQ(vex->OpenFlags & VEX_OPEN_TRACK(0), VEX_OPEN_TRACK(0)) << SDL_GetError();
    for (uint32_t i = 0; i < 15; ++i) {
      while (VexWait(vex)) platform::SleepMillis(2);
      VexDecodeFrame(vex);
      if (i + 1 < 15) VexAdvance(vex);
    }
    // Let the device play out what it holds.
    const uint64_t end = platform::MonotonicNanos() + 250'000'000;
    while (platform::MonotonicNanos() < end) {
      vexor::CurrentSoundBackEnd().Service();
      platform::SleepMillis(5);
    }
    VexSummary s{};
    VexGetSummary(vex, &s);
    EXPECT_EQ(s.SoundSkips, 0u);
    VexClose(vex);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto at = std::search(played.begin(), played.end(), sm.decoded.begin(), sm.decoded.end());
  EXPECT_NE(at, played.end()) << "played " << played.size() << " bytes, track " << sm.decoded.size();
}

INSTANTIATE_TEST_SUITE_P(Sound, DiskDriver, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "CallbackDpcm" : "QueueRaw"; });

}  // namespace
}  // namespace orv::player::sound
