// Two movies with sound played at once, each in its own thread on the back end it
// opened with: each shows exactly the frames it shows when played alone. Built also
// under ThreadSanitizer (make check), which fails the run on any state the two share
// unguarded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "sound_chunks.h"
#include "vexor.h"

namespace vexor::testing {
namespace {

struct Clip {
  TrackFormat format;
  int32_t frame_rate;
  int track;
};

TrackFormat Format(bool stereo, bool wide, Coding c, uint32_t rate) {
  TrackFormat f;
  f.stereo = stereo;
  f.wide = wide;
  f.coding = c;
  f.rate = rate;
  return f;
}

constexpr uint32_t kFrames = 12;

// Plays the movie to its end as a player does (wait, decode, advance), paced by its
// sound; the hash of each frame's picture.
std::vector<uint64_t> Play(const std::vector<uint8_t> &image) {
  std::vector<uint64_t> hashes;
  Vex *vex = VexOpen(reinterpret_cast<const char *>(image.data()),
                     VEX_OPEN_MEMORY | VEX_OPEN_NEVER_SKIP | (0x7Fu << 13), -1);
  if (!vex) return hashes;
  const uint32_t w = vex->Header.Width, h = vex->Header.Height;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  VexToBuffer(vex, 0, 0, static_cast<int32_t>(w), h, pixels.data(), 0);
  for (uint32_t i = 0; i < kFrames; ++i) {
    while (VexWait(vex)) std::this_thread::yield();
    VexDecodeFrame(vex);
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : pixels) hash = (hash ^ b) * 1099511628211ull;
    hashes.push_back(hash);
    if (i + 1 < kFrames) VexAdvance(vex);
  }
  VexClose(vex);
  return hashes;
}

TEST(TwoMovies, PlayInTwoThreadsAsEachPlaysAlone) {
  const Clip clips[2] = {{Format(false, true, Coding::kDpcm, 22050), -6667, 0},
                         {Format(true, false, Coding::kRaw, 11025), -5000, 2}};
  std::vector<uint8_t> images[2];
  std::vector<uint64_t> alone[2], together[2];
  orv::platform::ManualClock clock;
  std::atomic<int> playing{0};
  // The clock moves while anyone plays; each movie waits on it for its sound.
  auto run_clock = [&] {
    while (playing.load() > 0) {
      clock.AdvanceMillis(10);
      std::this_thread::yield();
    }
  };
  for (int k = 0; k < 2; ++k) {
    Movie movie = MakeSoundMovie(clips[k].format, kFrames, clips[k].frame_rate, clips[k].track).movie;
    for (Frame &f : movie.frames) f.runs[0].color = static_cast<uint8_t>(f.runs[0].color * (k + 1) + 40 * k);
    images[k] = WriteMovie(movie);
    playing = 1;
    std::thread player([&, k] {
      alone[k] = Play(images[k]);
      playing.fetch_sub(1);
    });
    run_clock();
    player.join();
  }

  playing = 2;
  std::thread first([&] {
    together[0] = Play(images[0]);
    playing.fetch_sub(1);
  });
  std::thread second([&] {
    together[1] = Play(images[1]);
    playing.fetch_sub(1);
  });
  run_clock();
  first.join();
  second.join();
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(alone[k].size(), kFrames) << k;
    EXPECT_EQ(together[k], alone[k]) << k;
  }
  EXPECT_NE(alone[0], alone[1]);
}

}  // namespace
}  // namespace vexor::testing
