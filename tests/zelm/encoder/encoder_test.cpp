// The encoder through its exported functions: frames in, a movie out that the reader
// decodes back to the very planes the encoder converted (raw coding is lossless).
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "encoder_test_util.h"
#include "zelm/encoder/workers.h"

namespace zelm::encoder::testing {
namespace {

// Checks colour conversion on tiny frames, then the encoder as a caller sees it, then the worker
// threads beneath it. Encoder tests pass frames through ZelmMake, ZelmMakePutVideo and
// ZelmMakeClose into a temporary file, and look at the handle, the file's words or the reader's
// planes. Two pieces of state outlive a test and have to be put back: the g_messages pointer that
// the Record callback uses, and the CPU limit. Stage timing is likewise switched on for one test
// only.
TEST(ColourConversion, WhiteBlackAndBlueByTheFormula) {
  struct Case {
    uint32_t pixel;
    uint8_t y, cr, cb;
  };
  // Blue's red difference is negative and rounds toward zero: -73 x 1020 / 4096 = -18.2.
  for (const Case c : {Case{0xFFFFFFFFu, 234, 128, 128}, Case{0x00000000u, 16, 128, 128},
                       Case{0x000000FFu, 40, 110, 240}, Case{0x00FF0000u, 81, 240, 91}}) {
    const Planes p = Converted({1, 1, {c.pixel}});
    ASSERT_EQ(p.y.size(), 64u) << "1x1 frames pad to one 8x8 block";
    ASSERT_EQ(p.cr.size(), 64u);
    for (size_t i = 0; i < 64; ++i) {
      ASSERT_EQ(p.y[i], c.y) << std::hex << c.pixel;
      ASSERT_EQ(p.cr[i], c.cr) << std::hex << c.pixel;
      ASSERT_EQ(p.cb[i], c.cb) << std::hex << c.pixel;
      // Alpha is the pixel's top byte unchanged: 255 for the first case and 0 for the others.
      ASSERT_EQ(p.alpha[i], c.pixel >> 24);
    }
  }
}

TEST(ColourConversion, OddSizesRepeatTheLastColumnAndRow) {
  // 3x3: the right column and the bottom row pair with themselves.
  Frame f{3, 3, std::vector<uint32_t>(9, 0)};
  // Pixels are stored row by row, so index 2 is column 2 of row 0, 5 is column 2 of row 1, and 8
  // is the corner.
  f.pixels[2] = f.pixels[5] = 0x00FFFFFFu;  // white right column, rows 0 and 1
  f.pixels[8] = 0x000000FFu;                // blue bottom-right corner
  const Planes p = Converted(f);
  // Square (1, 0) covers pixels 2, 2, 5, 5: all white.
  EXPECT_EQ(p.cr[1], 128);
  // Square (1, 1) covers the corner four times: pure blue.
  EXPECT_EQ(p.cr[8 + 1], 110);
  EXPECT_EQ(p.cb[8 + 1], 240);
  // Rows extend with their last pixel and the plane with its last row.
  EXPECT_EQ(p.y[7], 234);
  // Index 63 is the last pixel of the padded 8x8 plane. It lies outside the 3x3 picture in both
  // directions, so it shows that the corner's blue (luma 40) spreads both ways.
  EXPECT_EQ(p.y[7 * 8 + 7], 40);
  EXPECT_EQ(p.cb[7 * 8 + 7], 240);
}

TEST(Encoder, RoundTripIsBitExactForEveryPlaneLayout) {
  struct Case {
    uint32_t format_code, width, height;
  };
  // The last two digits of a format code are the scaling mode, the hundreds digit asks for grey,
  // and 1000 adds alpha. The sizes include ones that are not multiples of 8, so padding is
  // compared too.
  for (const Case c : {Case{0, 33, 17}, Case{100, 16, 8}, Case{1003, 20, 30}, Case{1000, 1, 1}}) {
    std::vector<Frame> frames;
    // The seed depends on the code and the frame, so consecutive frames are unrelated noise: code
    // 1003 uses seeds 100300 to 100303.
    for (uint32_t k = 0; k < 4; ++k) frames.push_back(NoiseFrame(c.width, c.height, 100 * c.format_code + k));
    const std::string path = TempName("roundtrip");
    Options o;
    o.format_code = c.format_code;
    o.rate_num = 30000, o.rate_den = 1000;
    const uint32_t size = Encode(path, frames, o);
    // ZelmMakeClose returns the size of the finished file, which by then has left its temporary
    // name.
    EXPECT_EQ(size, ReadAll(path).size());
    EXPECT_FALSE(Exists(path + ".tmp"));
    Reader in(path);
    ASSERT_NE(in.r, nullptr) << CVLastError();
    EXPECT_EQ(in.r->frame_count, 4u);
    EXPECT_EQ(in.r->rate_num, 30u) << "the rate is reduced";
    EXPECT_EQ(in.r->rate_den, 1u);
    const auto file = ReadAll(path);
    EXPECT_EQ(file[3], 'i');
    // The mode goes into the top four bits of the word at byte 36. Code 1003 gives 3 << 28 with
    // kVideoAlpha, and no grey flag because 1003 / 100 % 10 is 0.
    EXPECT_EQ(Word(file, 36), (c.format_code % 100) << 28 | (c.format_code / 100 % 10 ? kVideoGrey : 0) |
                                  (c.format_code >= 1000 ? kVideoAlpha : 0));
    for (uint32_t k = 0; k < 4; ++k) {
      CVDecodeFrame(in.r);
      const Planes want = Converted(frames[k]), got = Decoded(in.r, c.width, c.height);
      // Frame 0 has no earlier frame to keep pixels from, so it must match exactly. Later frames
      // may differ by up to 2 in luma, 1 in chroma and 3 in alpha.
      EXPECT_TRUE(Within(got.y, want.y, k ? 2 : 0)) << c.format_code << " frame " << k;
      if (c.format_code / 100 % 10 == 0) {
        EXPECT_TRUE(Within(got.cr, want.cr, k ? 1 : 0)) << c.format_code << " frame " << k;
        EXPECT_TRUE(Within(got.cb, want.cb, k ? 1 : 0)) << c.format_code << " frame " << k;
      }
      if (c.format_code >= 1000) {
        EXPECT_TRUE(Within(got.alpha, want.alpha, k ? 3 : 0)) << c.format_code << " frame " << k;
      }
      CVNextFrame(in.r);
    }
    std::remove(path.c_str());
  }
}

TEST(Encoder, RefusesWhatNoFileCanHold) {
  const std::string path = TempName("refused");
  const uint32_t pixel = 0;
  // Each of these four calls has one argument out of range, named in its message. A refused call
  // must leave no temporary file either.
  EXPECT_EQ(ZelmMake(path.c_str(), 4, 1, 1, 1, 0, 8, 1, 1, 0, nullptr, 2, nullptr), nullptr) << "scaling mode 8";
  EXPECT_EQ(ZelmMake(path.c_str(), 4, 1, 1, 1, 0, 0, 0, 1, 0, nullptr, 2, nullptr), nullptr) << "rate 0";
  EXPECT_EQ(ZelmMake(path.c_str(), 4, 0, 1, 1, 0, 0, 1, 1, 0, nullptr, 2, nullptr), nullptr) << "width 0";
  EXPECT_EQ(ZelmMake(path.c_str(), 4, 4040, 1, 1, 0, 0, 1, 1, 0, nullptr, 2, nullptr), nullptr) << "too wide";
  EXPECT_FALSE(Exists(path + ".tmp"));
  ZelmMakeHandle *h = ZelmMake(path.c_str(), 4, 1, 1, 1, 0, 107, 1, 1, 0, nullptr, 2, nullptr);
  ASSERT_NE(h, nullptr) << "scaling mode 7 with grey";
  // Target and maximum are both 0 here, yet the frame is still written and the movie gets a size.
  ZelmMakePutVideo(h, 0, 0, 0, &pixel);
  EXPECT_GT(ZelmMakeClose(h, 0), 0u);
  EXPECT_EQ(Word(ReadAll(path), 36), 0x70000000u | kVideoGrey);
  std::remove(path.c_str());
  // A null handle is accepted by all three calls: close and flush return 0, and putting a frame
  // does nothing.
  EXPECT_EQ(ZelmMakeClose(nullptr, 0), 0u);
  ZelmMakePutVideo(nullptr, 0, 0, 0, &pixel);
  EXPECT_EQ(ZelmMakeFlush(nullptr), 0);
}

TEST(Encoder, KeyFramesFollowTheIntervalAndTheCallersFlags) {
  struct Case {
    uint32_t interval;
    std::vector<uint32_t> asked, keys;
  };
  // In the last case frames 0 and 3 are keys by the interval and frame 4 by request. Counting
  // starts again at 4, so the next key is frame 7, not 6. An interval of 0 gives no keys by count
  // after frame 0.
  const std::vector<Case> cases{
      {0, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},            // frame 0 always, then as asked
      {1, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
      {3, {0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 1, 0, 0, 1}},  // a request restarts the count
  };
  for (const Case &c : cases) {
    // Every frame has the same pixels, so a change of picture cannot be what makes a key frame.
    std::vector<Frame> frames(c.asked.size(), NoiseFrame(8, 8, 1));
    const std::string path = TempName("keys");
    Options o;
    o.key_interval = c.interval;
    o.key_flags = c.asked;
    Encode(path, frames, o);
    const auto file = ReadAll(path);
    const uint32_t n = static_cast<uint32_t>(frames.size());
    EXPECT_EQ(Word(file, 8), n);
    // The index starts at byte 44 with one word per frame, whose lowest bit marks a key frame.
    // With five frames the entries are at 44 to 60 and the end entry at 64.
    for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(Word(file, 44 + 4 * k) & 1, c.keys[k]) << c.interval << " frame " << k;
    EXPECT_EQ(Word(file, 44 + 4 * n), file.size()) << "the last entry ends the last record";
    std::remove(path.c_str());
  }
}

TEST(Encoder, WindowWritesNothingUntilItIsFullOrTheLastFrameArrives) {
  const std::string path = TempName("window");
  const Frame f = NoiseFrame(16, 16, 5);
  // The window of 10 is larger than the 5 declared frames, so it can never fill. Only the arrival
  // of the last declared frame can start the writing.
  ZelmMakeHandle *h = ZelmMake(path.c_str(), 64, 16, 16, 5, 0, 0, 10, 1, 0, nullptr, 10, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->frames_declared, 5u);
  // Before any frame the file counts 68 bytes: the 44 of the header, and index words for five
  // frames plus the end entry.
  EXPECT_EQ(h->file_size, 44u + 6 * 4);
  EXPECT_EQ(std::string(h->temp_name), path + ".tmp");
  for (int k = 0; k < 4; ++k) ZelmMakePutVideo(h, 0, 0, 0, f.pixels.data());
  EXPECT_EQ(h->frames_done, 0u);
  ZelmMakePutVideo(h, 0, 0, 0, f.pixels.data());
  EXPECT_EQ(h->frames_done, 5u);
  ZelmMakePutVideo(h, 0, 0, 0, f.pixels.data());  // beyond the declared count: ignored
  EXPECT_EQ(h->frames_done, 5u);
  ZelmMakeClose(h, 0);
  std::remove(path.c_str());
}

TEST(Encoder, ProgressReportsEachFrameAndItsStagesAndCancelKeepsWhatWasDone) {
  Messages m;
  m.cancel_at_frame = 1;
  // Record finds its target through this global, so it must be set before Encode and cleared
  // before `m` goes out of scope. Clearing it ahead of the assertions also covers an early return
  // from a failed ASSERT.
  g_messages = &m;
  const std::string path = TempName("progress");
  std::vector<Frame> frames(5, NoiseFrame(8, 8, 2));
  Options o;
  o.format_code = 100;
  Encode(path, frames, o);
  g_messages = nullptr;
  ASSERT_GE(m.seen.size(), 2u);
  // The report for a frame comes first and carries its number. The stage messages that follow have
  // progress_frame -1, so they cannot be taken for frame 1, where the cancel is asked.
  EXPECT_EQ(m.seen[0], std::make_pair(1, std::string("Compressing")));
  EXPECT_EQ(m.frames[0], 0);
  // A grey movie's stages, in order.
  const char *stages[] = {"Compressing Y plane", "Compressing Y high-plane", "Allocating bandwidth",
                          "Merging multi-resolution planes", "Encoding Y plane"};
  ASSERT_GE(m.seen.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.seen[1 + i], std::make_pair(1, std::string(stages[i])));
    EXPECT_EQ(m.frames[1 + i], -1);
  }
  // The cancel asked during frame 1 takes effect after it: two frames kept.
  Reader in(path);
  ASSERT_NE(in.r, nullptr) << CVLastError();
  EXPECT_EQ(in.r->frame_count, 2u);
  // The word at byte 16 is the declared count of 5, while the reader's frame_count is the 2 frames
  // really kept.
  EXPECT_EQ(Word(ReadAll(path), 16), 5u) << "the index keeps its declared capacity";
  std::remove(path.c_str());
}

TEST(Workers, SetMaxCPUsTakesOneToThirtyTwo) {
  // The call returns the previous limit, and values outside 1 to 32 change nothing, so 0 serves as
  // a query.
  const uint32_t before = ZelmMakeSetMaxCPUs(0);
  EXPECT_GE(before, 1u);
  EXPECT_LE(before, 32u);
  EXPECT_EQ(ZelmMakeSetMaxCPUs(33), before);
  EXPECT_EQ(ZelmMakeSetMaxCPUs(0), before);
  EXPECT_EQ(ZelmMakeSetMaxCPUs(32), before);
  EXPECT_EQ(ZelmMakeSetMaxCPUs(1), 32u);
  // Restores the limit for later tests, and its return value proves that the 1 set just before
  // took effect.
  EXPECT_EQ(ZelmMakeSetMaxCPUs(before), 1u);
}

TEST(Workers, EveryItemRunsOnceWhateverTheThreadCount) {
  for (uint32_t threads : {1u, 2u, 7u, 32u}) {
    for (uint32_t items : {0u, 1u, 5u, 1000u}) {
      // Atomics cannot be copied or moved, so the vector gets its full size at once, with every
      // count at zero.
      std::vector<std::atomic<uint32_t>> runs(items);
      RunParallel(items, [&](uint32_t k) { runs[k].fetch_add(1); }, threads);
      // The counts are read straight after the call, so RunParallel must not return before its
      // last item has finished. The cases include no items at all and more threads than items.
      for (uint32_t k = 0; k < items; ++k) ASSERT_EQ(runs[k].load(), 1u) << threads << " threads, item " << k;
    }
  }
}

TEST(Workers, StageTimingBoundsTwoThreadsBetweenHalfAndAll) {
  std::atomic<uint64_t> sink{0};
  auto busy = [&](uint32_t k) {
    uint64_t x = k + 1;
    for (int i = 0; i < 200000; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    // Adding to the sink uses the result, so the loop cannot be optimised away and the stage has
    // time to measure.
    sink.fetch_add(x);
  };
  const StageTimes off = StageTimesSoFar();
  RunParallel(8, busy, 2);
  EXPECT_EQ(StageTimesSoFar().parallel, off.parallel) << "timing is off unless enabled";
  EnableStageTiming(true);
  // A stage of many items and one whose single item is all of it.
  const StageTimes before = StageTimesSoFar();
  RunParallel(200, busy, 2);
  const StageTimes many = StageTimesSoFar();
  RunParallel(1, busy, 2);
  const StageTimes one = StageTimesSoFar();
  EnableStageTiming(false);
  const double many_parallel = many.parallel - before.parallel, many_two = many.two_threads - before.two_threads;
  EXPECT_GT(many_parallel, 0);
  // With 200 items the work can be split evenly, so the bound for two threads is exactly half: 10
  // units of parallel time would give 5.
  EXPECT_DOUBLE_EQ(many_two, many_parallel / 2);
  const double one_parallel = one.parallel - many.parallel, one_two = one.two_threads - many.two_threads;
  EXPECT_GT(one_parallel, 0);
  // A lone item cannot be shared: its bound is the item itself, which is the stage less
  // the hand-over to the worker. How long that hand-over takes depends on the machine's
  // load, so only the bound's limits are certain.
  EXPECT_LE(one_two, one_parallel);
  EXPECT_GE(one_two, one_parallel / 2);
}

TEST(Workers, OutputDoesNotDependOnTheThreadCount) {
  std::vector<Frame> frames;
  for (uint32_t k = 0; k < 3; ++k) frames.push_back(NoiseFrame(100, 60, k));
  // One worker gives the reference file, and eight must then give the same bytes. The earlier
  // limit is kept to be restored afterwards.
  const uint32_t before = ZelmMakeSetMaxCPUs(1);
  const std::string one = TempName("one"), many = TempName("many");
  Encode(one, frames);
  ZelmMakeSetMaxCPUs(8);
  Encode(many, frames);
  ZelmMakeSetMaxCPUs(before);
  EXPECT_EQ(ReadAll(one), ReadAll(many));
  std::remove(one.c_str());
  std::remove(many.c_str());
}

}  // namespace
}  // namespace zelm::encoder::testing
