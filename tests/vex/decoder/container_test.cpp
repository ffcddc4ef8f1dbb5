// Opening movies from every kind of source, buffering, wrapping, pacing, statistics
// and the debug messages of failed opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/clock.h"
#include "vexdec_test_util.h"

namespace vexor::testing {
namespace {

// A movie whose frame k paints everything with colour k + 1 and sets palette entry
// k + 1 to a grey, over a black start.
Movie SolidMovie(uint32_t frames, uint32_t flags = 0, int32_t rate = 66) {
  Movie m;
  m.width = 16;
  m.height = 8;
  m.frame_rate = rate;
  m.flags = flags;
  // Bit 0 of the flags asks for a ring frame, an extra record after the last frame that repeats
  // the first frame's colour so that playback can loop through it.
  uint32_t records = frames + ((flags & 1) ? 1 : 0);
  for (uint32_t k = 0; k < records; ++k) {
    Frame f;
    uint32_t color = k < frames ? k + 1 : 1;
    // A code byte with the top bit set keeps its low seven bits plus one entries. Colour 3 gives
    // 0x82, which keeps entries 0 to 2 and leaves entry 3 for the new grey.
    uint8_t keep_before = static_cast<uint8_t>(0x80 | (color - 1));
    std::vector<uint8_t> codes{keep_before, 32, 32, 32};
    // Two runs of 128 reach past entry 255 whatever the colour, so the codes end by filling the
    // palette.
    codes.push_back(static_cast<uint8_t>(0x80 | 127));
    codes.push_back(static_cast<uint8_t>(0x80 | 127));
    f.palette_codes = codes;
    BlockRun r;
    r.kind = kSolid;
    r.length_index = 63;
    r.color = static_cast<uint8_t>(color);
    f.runs.push_back(r);
    m.frames.push_back(f);
  }
  return m;
}

// Opens a one-frame movie with the given rate word and returns the frame time from its summary.
// The flags go to the open call, not into the movie. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
uint32_t FrameTimeOfMovie(int32_t rate, uint32_t flags = 0) {
  auto image = WriteMovie(SolidMovie(1, 0, rate));
  Vex *v = OpenImage(image, flags);
  EXPECT_NE(v, nullptr);
  VexSummary s{};
  VexGetSummary(v, &s);
  VexClose(v);
  return s.FrameTime;
}

TEST(Container, FrameRateWords) {
  // Frame times are in hundredths of a millisecond. A positive rate word counts milliseconds (66
  // gives 6600), a negative one gives hundredths directly (-6667 gives 6667), and 0 means no
  // timing.
  struct Case {
    int32_t rate;
    uint32_t frame_time;
  } cases[] = {{66, 6600}, {-6667, 6667}, {0, 0}, {-1000, 1000}};
  for (auto c : cases) EXPECT_EQ(FrameTimeOfMovie(c.rate), c.frame_time) << c.rate;
  // Here a positive number is frames per second, unlike in the movie's header: 100000 / 30 = 3333.
  // A negative one is again a time in hundredths of a millisecond.
  VexSetFrameRate(30);
  EXPECT_EQ(FrameTimeOfMovie(66, VEX_OPEN_SET_RATE), 3333u);
  VexSetFrameRate(-500);
  EXPECT_EQ(FrameTimeOfMovie(66, VEX_OPEN_SET_RATE), 500u);
  // The setting belongs to no handle and outlasts the movies opened with it, so it is put back for
  // later tests.
  VexSetFrameRate(0);
}

TEST(Container, AdvanceWrapsWithAndWithoutRingFrame) {
  struct Case {
    uint32_t frames, flags;
    // Without a ring frame the count returns to 0. With one, record 3 already shows the first
    // picture again, so playback goes on from 1; going to 0 would show that picture twice.
    std::vector<uint32_t> sequence;
  } cases[] = {
      {3, 0, {0, 1, 2, 0, 1, 2, 0}},
      {3, 1, {0, 1, 2, 3, 1, 2, 3, 1}},
      {1, 0, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    auto image = WriteMovie(SolidMovie(c.frames, c.flags));
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr);
    Canvas canvas(16, 8);
    ASSERT_TRUE(canvas.Attach(v));
    for (uint32_t want : c.sequence) {
      EXPECT_EQ(v->CurrentFrame, want);
      VexDecodeFrame(v);
      // Record 3 of the ring movie is beyond its frames and is painted with colour 1, like frame
      // 0.
      uint32_t color = want < c.frames ? want + 1 : 1;
      EXPECT_EQ(canvas.pixels[0], color);
      VexAdvance(v);
    }
    VexClose(v);
  }
}

TEST(Container, ReturningToFrameZeroStartsFromBlack) {
  auto image = WriteMovie(SolidMovie(3));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->PaletteChanged, 1u);
  VexAdvance(v);
  VexAdvance(v);
  // The palette holds three bytes per entry, so 3 * 3 is the red of entry 3, which the third frame
  // has set.
  EXPECT_EQ(v->Palette[3 * 3], 130);  // 32 -> 130
  VexAdvance(v);                      // back at frame 0: entries 2 and 3 are black again
  EXPECT_EQ(v->CurrentFrame, 0u);
  EXPECT_EQ(v->Palette[1 * 3], 130);
  EXPECT_EQ(v->Palette[2 * 3], 0);
  EXPECT_EQ(v->Palette[3 * 3], 0);
  VexClose(v);
}

TEST(Container, AudioChunksComeBeforeVideo) {
  Movie m = SolidMovie(2);
  m.frames[1].palette_codes.reset();
  // Track k gets k + 1 bytes, so the seven chunks have different lengths and hold 28 bytes in
  // total. A chunk skipped by the wrong length would throw off the video that follows.
  for (int k = 0; k < 7; ++k) m.frames[1].audio.push_back({k, std::vector<uint8_t>(k + 1, 0x80)});
  auto image = WriteMovie(m);
  // After 104 bytes come two four-byte sizes and then one type byte per frame. For frame 1, bits 1
  // to 7 mark the seven tracks and bit 0, the palette, is clear: 0xFE.
  ASSERT_EQ(image[104 + 2 * 4 + 1], 0xFE);
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  Canvas canvas(16, 8);
  canvas.Attach(v);
  VexAdvance(v);
  // Each chunk has a four-byte length before its data: 7 * 4 + 28 = 56 bytes.
  EXPECT_EQ(v->SoundPaletteSize, 7u * 4 + 28);
  EXPECT_EQ(v->PaletteChanged, 0u);
  VexDecodeFrame(v);
  // Frame 1's colour appears only if decoding starts exactly after the last sound chunk.
  EXPECT_EQ(canvas.pixels[5], 2);
  EXPECT_EQ(v->OpenFlags & (0x7Fu << 13), 0u);  // tracks are never opened here
  VexClose(v);
}

TEST(Container, PaletteCodes) {
  struct Case {
    const char *name;
    // Three kinds of code: top bit set keeps entries; 0x40 copies its low six bits plus one
    // entries from the index in the next byte, so 0x41 copies two; anything else is a red, green,
    // blue triple of six-bit values. 16 widens to 65 and 63 to 255.
    std::vector<uint8_t> codes;
    int entry;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {"keep keep", {0xFF, 0xFF}, 1, {20, 40, 60}},
      {"new colour", {0x80, 16, 63, 0, 0xFF, 0xFE}, 1, {65, 255, 0}},
      {"copy from previous", {0x41, 1, 0xFF, 0xFD}, 0, {20, 40, 60}},   // entries 0,1 <- 1,2
      {"copy overlaps", {0x80, 0x41, 1, 0xFF, 0xFC}, 2, {80, 100, 120}},  // 1,2 <- 1,2 from old
      {"copy wraps at 255", {0x41, 255, 0xFF, 0xFD}, 1, {0, 0, 0}},
      {"past 256 stops", {0xFF, 0xFF, 0x03, 0x03, 0x03}, 255, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    Movie m = SolidMovie(2);
    // Frame 0: entry 1 = (5,10,15), entry 2 = (20,25,30) in 6 bits.
    m.frames[0].palette_codes = std::vector<uint8_t>{0x80, 5, 10, 15, 20, 25, 30, 0xFF, 0xFC};
    m.frames[1].palette_codes = c.codes;
    auto image = WriteMovie(m);
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr);
    // Copies take their colours from the palette as it stood before the frame, so it is saved
    // ahead of the advance.
    std::array<uint8_t, 768> before;
    std::memcpy(before.data(), v->Palette, 768);
    VexAdvance(v);
    std::array<uint8_t, 3> got{v->Palette[c.entry * 3], v->Palette[c.entry * 3 + 1], v->Palette[c.entry * 3 + 2]};
    std::array<uint8_t, 3> want = c.rgb;
    // Colours given as 6-bit values in the codes above, as the decoder widens them.
    if (std::string(c.name) == "keep keep" || std::string(c.name) == "copy from previous")
      want = {before[3], before[4], before[5]};
    // The table's 80, 100, 120 are plain multiples of four, while widening turns 20, 25, 30 into
    // 81, 101, 121. The saved entry gives the exact values.
    if (std::string(c.name) == "copy overlaps") want = {before[6], before[7], before[8]};
    EXPECT_EQ(got, want) << c.name;
    if (std::string(c.name) == "keep keep") { EXPECT_EQ(v->PaletteChanged, 0u); }
    VexClose(v);
  }
}

TEST(Sources, NamedFileDescriptorMemoryAndCallerHandle) {
  Movie m = RandomMovie(31, 48, 32, 4, true);
  auto image = WriteMovie(m);
  auto expected = RenderFrames(m);
  std::string path = WriteTemp(image);

  // Movie appended after 1000 bytes of something else.
  std::vector<uint8_t> padded(1000 + image.size(), 0x55);
  std::copy(image.begin(), image.end(), padded.begin() + 1000);
  std::string padded_path = WriteTemp(padded, "appended.bin");
  int fd = open(padded_path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The descriptor is handed over already standing at the movie, and opening has to start from
  // that position instead of the start of the file.
  ASSERT_EQ(lseek(fd, 1000, SEEK_SET), 1000);

  // Storage for a handle supplied by the caller. Its first bytes carry the address of the movie in
  // memory, and it is aligned for the structure that will be placed in it.
  alignas(8) std::array<uint8_t, VEX_HANDLE_SIZE> handle{};
  const void *image_address = image.data();
  std::memcpy(handle.data(), &image_address, sizeof image_address);

  struct Case {
    const char *name;
    // Depending on the flags this is a file name, a descriptor number cast to a pointer, the
    // address of the movie or the address of the handle storage.
    const char *arg;
    uint32_t flags;
  } cases[] = {
      {"named", path.c_str(), 0},
      {"named ring", path.c_str(), 0},
      {"descriptor", reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), VEX_OPEN_FILE_HANDLE},
      {"memory", reinterpret_cast<const char *>(image.data()), VEX_OPEN_MEMORY},
      {"caller handle", reinterpret_cast<const char *>(handle.data()), VEX_OPEN_MEMORY | VEX_OPEN_CALLER_HANDLE},
  };
  for (const auto &c : cases) {
    // An explicit 8192 makes the named file go through the ring buffer; -1 leaves the choice of
    // buffering to the library.
    int32_t extra = std::string(c.name) == "named ring" ? 8192 : -1;
    Vex *v = VexOpen(c.arg, c.flags, extra);
    ASSERT_NE(v, nullptr) << c.name;
    if (c.flags & VEX_OPEN_CALLER_HANDLE) { EXPECT_EQ(static_cast<void *>(v), handle.data()); }
    // Decoding runs through the movie twice, so the wrap to the start is checked for each kind of
    // source too.
    auto got = DecodeAll(v, 2 * m.frames.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i % expected.size()]) << c.name << " " << i;
    VexClose(v);
  }
  // F_GETFD fails with -1 on a closed descriptor. Closing the movie must leave this one open,
  // because it belongs to the test.
  EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the caller's descriptor stays open";
  close(fd);
}

TEST(Buffering, RingModeReadsAlignedAndMatchesPreload) {
  Movie m = RandomMovie(41, 160, 120, 10, false);
  auto image = WriteMovie(m);
  auto expected = RenderFrames(m);
  std::vector<uint8_t> padded(777, 0);  // the movie starts off a 4096 boundary
  padded.insert(padded.end(), image.begin(), image.end());
  std::string path = WriteTemp(padded, "ring.bin");
  // Runs once with ordinary reading and once with the buffer filled at opening; the pictures must
  // be the same.
  for (uint32_t flags : {0u, static_cast<uint32_t>(VEX_OPEN_FILL_BUFFER)}) {
    int fd = open(path.c_str(), O_RDONLY);
    lseek(fd, 777, SEEK_SET);
    Vex *v = VexOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), VEX_OPEN_FILE_HANDLE | flags, 8192);
    ASSERT_NE(v, nullptr);
    Canvas c(160, 120);
    c.Attach(v);
    // Three passes through the movie make the small ring refill and the file position return to
    // the movie's start at byte 777.
    for (size_t i = 0; i < 3 * m.frames.size(); ++i) {
      VexWait(v);  // reads ahead while it is too early
      VexDecodeFrame(v);
      ASSERT_EQ(c.Blocks(), expected[i % m.frames.size()]) << "frame " << i;
      VexAdvance(v);
    }
    VexSummary s{};
    VexGetSummary(v, &s);
    EXPECT_EQ(s.ExtraBuffer, 8192u);
    if (flags) { EXPECT_GE(s.HighestExtraBufferUsed, 4096u); }
    // The count covers every pass, not the distinct frames of the movie.
    EXPECT_EQ(s.FramesPlayed, 3 * m.frames.size());
    EXPECT_EQ(v->ReadError, 0u);
    VexClose(v);
    close(fd);
  }
}

// With -1 and so small a file there is no ring: an extra buffer of 0 shows that the movie was
// loaded whole.
TEST(Buffering, SmallMovieIsPreloaded) {
  auto image = WriteMovie(SolidMovie(3));
  std::string path = WriteTemp(image);
  Vex *v = VexOpen(path.c_str(), 0, -1);
  ASSERT_NE(v, nullptr);
  VexSummary s{};
  VexGetSummary(v, &s);
  EXPECT_EQ(s.ExtraBuffer, 0u);
  EXPECT_GT(s.MemoryUsed, 0u);
  VexClose(v);
}

TEST(Buffering, ReadErrorStopsDecoding) {
  Movie m = RandomMovie(43, 320, 240, 8, false);
  auto image = WriteMovie(m);
  std::string path = WriteTemp(image);
  Vex *v = VexOpen(path.c_str(), 0, 8192);
  ASSERT_NE(v, nullptr);
  VexSummary s{};
  VexGetSummary(v, &s);
  // A preloaded movie would not notice the truncation below, so the test makes sure first that
  // frames still have to come from the file.
  ASSERT_EQ(s.ExtraBuffer, 8192u) << "the movie is read through the ring";
  Canvas c(320, 240);
  c.Attach(v);
  // Cuts the file while it is open, so that reads start to fail partway through playback.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(image.size() / 2)), 0);
  uint32_t frames = 0;
  // The limit of 20 ends the loop if the error does not show up; the assertion after it then
  // reports this.
  while (!v->ReadError && frames < 20) {
    VexDecodeFrame(v);
    VexAdvance(v);
    ++frames;
  }
  ASSERT_EQ(v->ReadError, 1u);
  auto before = c.pixels;
  uint32_t at = v->CurrentFrame;
  // After a read error decoding returns 0 and leaves the canvas untouched, while advancing still
  // moves the frame number, so a caller's playback loop can run to its end.
  EXPECT_EQ(VexDecodeFrame(v), 0u);
  EXPECT_EQ(c.pixels, before);
  VexAdvance(v);
  EXPECT_EQ(v->CurrentFrame, at + 1);
  VexClose(v);
}

TEST(Pacing, WaitKeepsTheFrameTime) {
  // Time moves only when the test advances this clock, which makes the expected answers exact.
  // VexWait gives 1 while it is too early and 0 once the frame is due.
  orv::platform::ManualClock clock;
  auto image = WriteMovie(SolidMovie(3, 0, 66));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VexWait(v), 1u);  // the first call starts the clock
  clock.AdvanceMillis(65);
  EXPECT_EQ(VexWait(v), 1u);
  clock.AdvanceMillis(1);
  EXPECT_EQ(VexWait(v), 0u);
  EXPECT_EQ(VexWait(v), 0u);  // still this record's turn
  VexDecodeFrame(v);
  VexAdvance(v);
  // Advancing moves the due time on by one frame, from 66 ms to 132, and the clock still stands at
  // 66.
  EXPECT_EQ(VexWait(v), 1u);
  clock.AdvanceMillis(66);
  EXPECT_EQ(VexWait(v), 0u);
  VexAdvance(v);
  clock.AdvanceMillis(500);  // far behind: the next frame is due one frame time from now
  EXPECT_EQ(VexWait(v), 0u);
  VexAdvance(v);
  // The clock stands at 632 ms. Adding frame times to the old schedule would give 264, long past,
  // and frames would rush by; counting from now gives 698, so there is a wait.
  EXPECT_EQ(VexWait(v), 1u);
  clock.AdvanceMillis(66);
  EXPECT_EQ(VexWait(v), 0u);
  VexClose(v);
}

TEST(Pacing, UntimedMovieWaitsOnce) {
  orv::platform::ManualClock clock;
  auto image = WriteMovie(SolidMovie(2, 0, 0));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  // A rate of 0 sets no frame time: after the first call the wait is over although the clock has
  // not moved.
  EXPECT_EQ(VexWait(v), 1u);
  EXPECT_EQ(VexWait(v), 0u);
  VexAdvance(v);
  EXPECT_EQ(VexWait(v), 0u);
  EXPECT_EQ(VexDecodeFrame(v), 0u);
  VexClose(v);
}

TEST(Statistics, BusiestSecond) {
  struct Case {
    int32_t rate;
    uint32_t frames;
    uint32_t rate_frame;
  } cases[] = {
      {-1000, 3, 1},  // shorter than a second: the total, from frame 1
      {1000, 5, 0},   // one frame a second: the largest of entries 1..3
  };
  // The expected figures are taken from the size table in the written image, with its words used
  // as they stand, including the low bits set in frame 1.
  for (auto c : cases) {
    Movie m = SolidMovie(c.frames, 0, c.rate);
    // 400 bytes of sound make frame 2 clearly the largest, so its place in the results is known.
    m.frames[2].audio.push_back({0, std::vector<uint8_t>(400, 0x80)});
    m.frames[1].size_flag_bits = 3;
    auto image = WriteMovie(m);
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr);
    uint32_t total = 0, largest = 0;
    for (uint32_t i = 0; i < c.frames; ++i) {
      uint32_t e;
      std::memcpy(&e, &image[104 + 4 * i], 4);
      total += e;
      largest = std::max(largest, e);
    }
    EXPECT_EQ(v->LargestFrame, largest);
    // Three frames of 10 ms do not fill a second, so the rate is the sum of the table. With frames
    // of 1000 ms a second holds one frame, and the peak is the entry at index 2, reported as frame
    // 3.
    if (c.rate_frame == 1) {
      EXPECT_EQ(v->HighestRate, total);
      EXPECT_EQ(v->HighestRateFrame, 1u);
    } else {
      uint32_t e2;
      std::memcpy(&e2, &image[104 + 8], 4);
      EXPECT_EQ(v->HighestRate, e2);
      EXPECT_EQ(v->HighestRateFrame, 3u);
    }
    VexClose(v);
  }
}

TEST(Goto, LoadsTheFrameAsked) {
  auto image = WriteMovie(SolidMovie(4));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  // VexGoto counts frames from 1 while CurrentFrame counts from 0, so 3 leads to 2. Numbers
  // outside the movie are held to its ends: 0 gives the first frame and 99 the last.
  VexGoto(v, 3);
  EXPECT_EQ(v->CurrentFrame, 2u);
  VexGoto(v, 0);
  EXPECT_EQ(v->CurrentFrame, 0u);
  VexGoto(v, 99);
  EXPECT_EQ(v->CurrentFrame, 3u);
  EXPECT_EQ(VexGetTrackData(v, nullptr, 0x2000), 0u);
  VexClose(v);
}

// Debug output goes to standard error when the profile says Debug=1.
class DebugMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *old = std::getenv("ORV_PROFILE");
    // The text is copied into a string at once, because setenv may make the pointer from getenv
    // invalid.
    saved_ = old ? old : "";
    profile_ = orv::test::TempDir() + "/profile.ini";
    std::ofstream(profile_) << "[Vexor]\nDebug=1\n";
    setenv("ORV_PROFILE", profile_.c_str(), 1);
  }
  void TearDown() override { setenv("ORV_PROFILE", saved_.c_str(), 1); }
  // Captures standard error around the open call alone. With out given, the caller receives the
  // movie and must close it; otherwise it is closed here, which for a failed open passes null to
  // VexClose.
  std::string OpenAndCapture(const char *name, uint32_t flags, Vex **out = nullptr) {
    ::testing::internal::CaptureStderr();
    Vex *v = VexOpen(name, flags, -1);
    std::string text = ::testing::internal::GetCapturedStderr();
    if (out) *out = v;
    else VexClose(v);
    return text;
  }
  std::string saved_, profile_;
};

TEST_F(DebugMessages, OpenFailuresAndSuccess) {
  EXPECT_EQ(OpenAndCapture("/nonexistent/movie.vxr", 0), "Couldn't open the Vexor file\r\n");
  // Longer than the 104 bytes ahead of the frame table, so it is refused for its content and not
  // for its length.
  std::vector<uint8_t> junk(200, 'x');
  EXPECT_EQ(OpenAndCapture(reinterpret_cast<const char *>(junk.data()), VEX_OPEN_MEMORY),
            "Wasn't a Vexor file\r\n");
  auto image = WriteMovie(SolidMovie(1));
  Vex *v = nullptr;
  std::string text = OpenAndCapture(reinterpret_cast<const char *>(image.data()), VEX_OPEN_MEMORY, &v);
  ASSERT_NE(v, nullptr);
  // The message shows the handle's address as a decimal number.
  EXPECT_EQ(text, "VexOpen returned: " + std::to_string(reinterpret_cast<uintptr_t>(v)) + "\r\n");
  VexClose(v);
  // The profile changes while the process runs, and the next open must already be silent, so the
  // setting cannot be kept from the first read.
  std::ofstream(profile_) << "[Vexor]\nDebug=0\n";
  EXPECT_EQ(OpenAndCapture("/nonexistent/movie.vxr", 0), "");
}

}  // namespace
}  // namespace vexor::testing

namespace vexor::testing {
namespace {

TEST(Buffering, SlowDeviceTakesItsTime) {
  orv::platform::ManualClock clock;  // the simulated device waits on this clock
  Movie m = RandomMovie(44, 64, 32, 3, false);
  auto image = WriteMovie(m);
  std::string path = WriteTemp(image);
  VexSetReadSpeed(1000);  // a thousand bytes a second: a millisecond a byte
  // Preloading makes the open call read the whole movie, so its slow reading shows up in OpenTime.
  Vex *v = VexOpen(path.c_str(), VEX_OPEN_READ_SPEED | VEX_OPEN_PRELOAD, -1);
  ASSERT_NE(v, nullptr);
  VexSummary s{};
  VexGetSummary(v, &s);
  uint32_t tree_bytes;
  std::memcpy(&tree_bytes, &image[52], 4);
  // What remains of the file after 104 bytes of header, five table bytes for each of three frames
  // (a four-byte size and a type byte) and the trees, whose size is at byte 52.
  uint32_t records = static_cast<uint32_t>(image.size() - 104 - 5 * 3 - tree_bytes);
  EXPECT_GE(s.OpenTime, records);
  // The narrow upper bound shows that just the frame records are slowed: timing the header and
  // tables too would add at least 119 ms.
  EXPECT_LE(s.OpenTime, records + 2);
  VexClose(v);
  // The speed is shared by later opens, so it is reset for the tests that follow.
  VexSetReadSpeed(0);
}

}  // namespace
}  // namespace vexor::testing

namespace vexor::testing {
namespace {

TEST(Container, ReparsedFrameReportsPaletteUnchanged) {
  auto image = WriteMovie(SolidMovie(1));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->PaletteChanged, 1u);
  VexDecodeFrame(v);
  VexAdvance(v);  // the only frame again, from black, to the same palette
  EXPECT_EQ(v->CurrentFrame, 0u);
  // The palette was cleared and set again, but the flag reports a difference from what was shown
  // before. Entry 1 ends as the same grey, so the caller has nothing to update.
  EXPECT_EQ(v->PaletteChanged, 0u);
  EXPECT_EQ(v->Palette[3], 130);
  VexClose(v);
}

}  // namespace
}  // namespace vexor::testing
