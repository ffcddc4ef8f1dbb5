// The reader: opening files of each revision and geometry, moving between frames,
// flags, scaling, grey and alpha, files still being written and embedded movies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "decoder_test_util.h"
#include "sample_movies.h"
#include "zelm/format/messages.h"

namespace zelm::testing {
namespace {

// Each test builds a movie in memory, saves it to a temporary file, opens it with CVOpen and
// checks the reader's fields, its decoded planes or the pixels it copies out. CVNextFrame and
// CVGoto only change the current frame; CVDecodeFrame has to run before Shown or CVCopyToBuffer
// gives that frame's picture. Most planes are flat, so one value identifies a frame and its plane.
// Opened closes its reader when the scope ends, also when an assertion leaves the test early.
struct Opened {
  explicit Opened(CVReader *reader) : r(reader) {}
  ~Opened() { CVClose(r); }
  CVReader *r;
};

// A failed write is only recorded here, because the fatal assertions need a function that returns
// nothing.
std::string Save(const std::string &stem, const std::vector<uint8_t> &bytes) {
  const std::string path = TempPath(stem);
  EXPECT_TRUE(WriteFile(path, bytes));
  return path;
}

// Only the w pixels of each row are compared; what lies between w and the pitch is ignored.
bool PlaneIs(const uint8_t *plane, int32_t pitch, uint32_t w, uint32_t h, uint8_t v) {
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (plane[y * pitch + x] != v) return false;
  return true;
}

TEST(ReaderOpen, EachRevisionDecodesItsPlanesAndSetsItsFlags) {
  struct Case {
    Revision revision;
    uint32_t added_flags;
  };
  for (const Case c : {Case{Revision::kI, 0}, Case{Revision::kH, kVideoOldRevision},
                       Case{Revision::kG, kVideoOldRevision | kVideoSwapRedBlue},
                       Case{Revision::kF, kVideoOldRevision | kVideoSwapRedBlue}}) {
    MovieSpec spec;
    spec.revision = c.revision;
    spec.width = 32, spec.height = 16;
    const auto path = Save("rev", BuildMovie(spec, {FlatFrame(spec, 81, 240, 90), FlatFrame(spec, 16, 128, 130)}));
    Opened o(CVOpen(path.c_str(), 0));
    ASSERT_NE(o.r, nullptr) << CVLastError();
    // The movie itself sets no video flags, so what is found here comes from the revision alone.
    EXPECT_EQ(o.r->video_flags, c.added_flags);
    EXPECT_EQ(o.r->frame, 1u);
    EXPECT_EQ(o.r->frame_count, 2u);
    CVDecodeFrame(o.r);
    const auto &set = Shown(o.r);
    EXPECT_TRUE(PlaneIs(set.y, 32, 32, 16, 81));
    EXPECT_TRUE(PlaneIs(set.cr, 16, 16, 8, 240));
    EXPECT_TRUE(PlaneIs(set.cb, 16, 16, 8, 90));
    // Y 81, V 240, U 90 is a saturated red; the first two revisions swap red and blue.
    std::vector<uint32_t> out(32 * 16);
    CVCopyToBuffer(o.r, out.data(), 32 * 4, 16, 0, 0, 0x80000003u);
    // The picture is flat, so any pixel would do. Swapping red and blue moves 0xFD from the
    // highest colour byte to the lowest.
    EXPECT_EQ(out[5 * 32 + 7], c.added_flags & kVideoSwapRedBlue ? 0x0000FDu : 0xFD0000u);
    CVNextFrame(o.r);
    CVDecodeFrame(o.r);
    EXPECT_TRUE(PlaneIs(Shown(o.r).y, 32, 32, 16, 16));
    EXPECT_TRUE(PlaneIs(Shown(o.r).cb, 16, 16, 8, 130));
    CVCopyToBuffer(o.r, out.data(), 32 * 4, 16, 0, 0, 3);
    // Y 16, V 128, U 130: black but for blue 4 (66101 x 2 / 32768).
    EXPECT_EQ(out[0], c.added_flags & kVideoSwapRedBlue ? 0x040000u : 0x000004u);
  }
}

TEST(ReaderOpen, OddSizedFrameUsesPaddedPlanesAndADoubledChromaPitch) {
  MovieSpec spec;
  spec.width = 33, spec.height = 17;
  const auto path = Save("odd", BuildMovie(spec, {FlatFrame(spec, 60, 70, 80)}));
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  EXPECT_EQ(o.r->width, 33u);
  EXPECT_EQ(o.r->height, 17u);
  // 33 x 17 pads to 40 x 24 luma pixels. The chroma planes pad to 24 x 16, and twice those sizes
  // gives the luma pitch of 48 and its 32 rows.
  EXPECT_EQ(Internal(o.r).luma_pitch, 48);
  EXPECT_EQ(Internal(o.r).luma_rows, 32u);
  CVDecodeFrame(o.r);
  // Only 40 of the 48 bytes in each luma row and 24 of the 32 rows hold picture data.
  EXPECT_TRUE(PlaneIs(Shown(o.r).y, 48, 40, 24, 60));
  EXPECT_TRUE(PlaneIs(Shown(o.r).cr, 24, 24, 16, 70));
  EXPECT_TRUE(PlaneIs(Shown(o.r).cb, 24, 24, 16, 80));
}

// A denominator of 0 counts as 1.
TEST(ReaderOpen, RateIsRoundedAndNeverZero) {
  struct Case {
    uint32_t num, den, rate;
  };
  // 30000 / 1001 is 29.97 and rounds to 30. 1 / 3 rounds to 0 and is raised to 1, as is a rate of
  // 0 / 7.
  for (const Case c : {Case{30000, 1001, 30}, Case{25, 1, 25}, Case{1, 3, 1}, Case{0, 7, 1}, Case{5, 0, 5}}) {
    MovieSpec spec;
    spec.rate_num = c.num, spec.rate_den = c.den;
    const auto path = Save("rate", BuildMovie(spec, {FlatFrame(spec, 1, 2, 3)}));
    Opened o(CVOpen(path.c_str(), 0));
    ASSERT_NE(o.r, nullptr);
    EXPECT_EQ(o.r->rate, c.rate) << c.num << "/" << c.den;
  }
}

TEST(ReaderOpen, ScalingModeSetsTheDisplaySize) {
  struct Case {
    uint32_t file_mode, override_mode, width, height;
  };
  // From 32 x 16, modes 1 and 2 double the height, 3 the width, and 4 and 5 both; 6 and 7 change
  // nothing. In the last two cases the mode given at opening wins over the file's, while an
  // override of 0 keeps the file's own mode.
  const Case cases[] = {{0, 0, 32, 16}, {1, 0, 32, 32}, {2, 0, 32, 32}, {3, 0, 64, 16}, {4, 0, 64, 32},
                        {5, 0, 64, 32}, {6, 0, 32, 16}, {7, 0, 32, 16}, {4, 7, 32, 16}, {0, 4, 64, 32}};
  for (const Case &c : cases) {
    MovieSpec spec;
    spec.width = 32, spec.height = 16;
    spec.video_flags = c.file_mode << kVideoScaleShift;
    const auto path = Save("scale", BuildMovie(spec, {FlatFrame(spec, 1, 2, 3)}));
    // The open flags carry the mode in the same bits as the file's video flags.
    Opened o(CVOpen(path.c_str(), c.override_mode << kVideoScaleShift));
    ASSERT_NE(o.r, nullptr);
    EXPECT_EQ(o.r->width, c.width) << c.file_mode << " " << c.override_mode;
    EXPECT_EQ(o.r->height, c.height) << c.file_mode << " " << c.override_mode;
  }
}

TEST(ReaderOpen, FailuresSayWhy) {
  EXPECT_EQ(CVOpen(TempPath("missing-never-written").c_str(), 0), nullptr);
  // The message has to be read before the next CVOpen, which replaces it.
  EXPECT_STREQ(CVLastError(), kMsgOpenError);
  MovieSpec spec;
  auto bytes = BuildMovie(spec, {FlatFrame(spec, 1, 2, 3)});
  auto bad = bytes;
  bad[3] = 'j';
  EXPECT_EQ(CVOpen(Save("magic", bad).c_str(), 0), nullptr);
  EXPECT_STREQ(CVLastError(), kMsgNotZelm);
  // Twenty bytes start with a valid signature but are too short for a header, and give the same
  // message as a wrong signature.
  EXPECT_EQ(CVOpen(Save("short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)).c_str(), 0), nullptr);
  EXPECT_STREQ(CVLastError(), kMsgNotZelm);
  auto empty = bytes;
  // The frame count is stored at byte 8 of the file.
  StoreLe32(&empty[8], 0);
  EXPECT_EQ(CVOpen(Save("empty", empty).c_str(), 0), nullptr);
  EXPECT_STREQ(CVLastError(), kMsgNoFrames);
  Opened o(CVOpen(Save("good", bytes).c_str(), 0));
  EXPECT_NE(o.r, nullptr);
  // A successful open clears the message left by the failure before it.
  EXPECT_STREQ(CVLastError(), "");
}

TEST(ReaderFrames, NextWrapsToTheFirstFrameAndGotoClamps) {
  MovieSpec spec;
  std::vector<FrameSpec> frames;
  for (uint8_t k = 0; k < 4; ++k) frames.push_back(FlatFrame(spec, static_cast<uint8_t>(10 * (k + 1)), 128, 128));
  const auto path = Save("frames", BuildMovie(spec, frames));
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  // Decodes the current frame and returns its first luma pixel, which is ten times the frame
  // number.
  auto luma = [&] {
    CVDecodeFrame(o.r);
    return Shown(o.r).y[0];
  };
  for (uint32_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(o.r->frame, k);
    EXPECT_EQ(luma(), 10 * k);
    CVNextFrame(o.r);
  }
  EXPECT_EQ(o.r->frame, 1u);
  CVGoto(o.r, 3);
  EXPECT_EQ(luma(), 30);
  // Frame numbers start at 1, so 0 is raised to 1, and 99 is lowered to the last frame, 4.
  CVGoto(o.r, 0);
  EXPECT_EQ(o.r->frame, 1u);
  CVGoto(o.r, 99);
  EXPECT_EQ(o.r->frame, 4u);
  EXPECT_EQ(luma(), 40);
  CVSetVideo(o.r, 0);
  CVGoto(o.r, 1);
  // The move to frame 1 does not touch the planes, so they still show frame 4 instead of luma 10.
  EXPECT_EQ(luma(), 40);  // video off: nothing decoded
}

TEST(ReaderFrames, FrameSizesCoverTheFrameAreaAndAreZeroOutsideIt) {
  MovieSpec spec;
  const auto bytes = MixedMovie(5, spec, 6, true);
  const auto path = Save("sizes", bytes);
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  uint64_t total = 0;
  for (uint32_t k = 1; k <= 6; ++k) total += CVFrameSize(o.r, k);
  // The sizes have to account for every byte from the first frame to the end of the file, with no
  // gap or overlap.
  EXPECT_EQ(total, bytes.size() - FirstFrameOffset(1, 6));
  EXPECT_EQ(CVFrameSize(o.r, 0), 0u);
  EXPECT_EQ(CVFrameSize(o.r, 7), 0u);
  EXPECT_EQ(CVFrameSize(nullptr, 1), 0u);
}

TEST(ReaderFrames, KeyFramesOnlyKeepOneSetOfPlanesOtherwiseTwo) {
  MovieSpec spec;
  spec.width = spec.height = 16;
  // Frame 2 is all skips: it shows frame 1 again.
  PlaneWriter skips(16, 16), chroma_skips(8, 8);
  // A 16 x 16 luma plane has four blocks, and its 8 x 8 chroma plane has one.
  for (int i = 0; i < 4; ++i) skips.Skip();
  chroma_skips.Skip();
  FrameSpec inter;
  inter.key = false;
  inter.y = skips.Finish();
  inter.cr = inter.cb = chroma_skips.Finish();
  for (bool all_key : {true, false}) {
    std::vector<FrameSpec> frames{FlatFrame(spec, 50, 60, 70), all_key ? FlatFrame(spec, 51, 61, 71) : inter};
    const auto path = Save("keys", BuildMovie(spec, frames));
    Opened o(CVOpen(path.c_str(), 0));
    ASSERT_NE(o.r, nullptr);
    EXPECT_EQ(Internal(o.r).single_set, all_key);
    // With key frames only, no frame needs the one before it, so both entries point to the same
    // planes. A single inter frame makes a second set necessary as the source of copies.
    EXPECT_EQ(Internal(o.r).sets[0].y == Internal(o.r).sets[1].y, all_key);
    CVDecodeFrame(o.r);
    CVNextFrame(o.r);
    CVDecodeFrame(o.r);
    // The second frame shows its own value 51 if it is a key frame, or 50 carried over from frame
    // 1 by the skips.
    EXPECT_TRUE(PlaneIs(Shown(o.r).y, 16, 16, 16, all_key ? 51 : 50));
    EXPECT_TRUE(PlaneIs(Shown(o.r).cb, 8, 8, 8, all_key ? 71 : 70));
  }
}

TEST(ReaderFrames, IndexLargerThanTheFrameCountIsRead) {
  MovieSpec spec;
  // The index has room for 100 frames but only 40 are written, so the frame data starts further
  // into the file than the frame count suggests.
  spec.capacity = 100;
  std::vector<FrameSpec> frames(40, FlatFrame(spec, 9, 9, 9));
  const auto path = Save("capacity", BuildMovie(spec, frames));
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  EXPECT_EQ(o.r->frame_count, 40u);
  // The last frame is the one that depends most on the index being read at its full size.
  CVGoto(o.r, 40);
  CVDecodeFrame(o.r);
  EXPECT_EQ(Shown(o.r).y[0], 9);
}

TEST(ReaderFrames, PreloadedAndBufferedReadingGiveTheSameFrames) {
  MovieSpec spec;
  spec.width = 64, spec.height = 64;
  std::vector<FrameSpec> frames;
  for (int k = 0; k < 30; ++k) {
    frames.push_back(FlatFrame(spec, 0, 1, 2));
    // Uniform chunks are turned off so that the 4096 equal colours of a frame are all written out
    // and the file becomes large.
    PlaneWriter raw(64, 64, {.fill_uniform_chunks = false});
    std::array<uint8_t, 64> colours;
    // The largest value is 29 * 7 = 203, so each frame has its own luma within a byte.
    colours.fill(static_cast<uint8_t>(k * 7));
    for (int b = 0; b < 64; ++b) raw.Raw(colours);
    frames.back().y = raw.Finish();
  }
  for (uint32_t rate : {30u, 1u}) {  // a second of thirty frames is the whole file; one frame is not
    spec.rate_num = rate;
    const auto path = Save("preload", BuildMovie(spec, frames));
    Opened o(CVOpen(path.c_str(), 0));
    ASSERT_NE(o.r, nullptr);
    // At 30 frames a second, one second covers all thirty frames and the file is loaded at once.
    // At 1 it covers a single frame and reading goes through the buffer.
    EXPECT_EQ(Internal(o.r).preloaded, rate == 30);
    for (int k = 0; k < 30; ++k) {
      CVDecodeFrame(o.r);
      ASSERT_EQ(Shown(o.r).y[100], k * 7) << rate;
      CVNextFrame(o.r);
    }
  }
}

TEST(ReaderPlanes, GreyFilesAndTheGreyFlagSkipChrominance) {
  MovieSpec spec;
  spec.video_flags = kVideoGrey;
  // FlatFrame makes no chroma packets for a grey movie, so its two chroma arguments have no
  // effect.
  const auto path = Save("grey", BuildMovie(spec, {FlatFrame(spec, 77, 0, 0)}));
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  CVDecodeFrame(o.r);
  EXPECT_TRUE(PlaneIs(Shown(o.r).y, 16, 16, 16, 77));
  std::vector<uint32_t> out(16 * 16, 0xDEADBEEF);
  CVCopyToBuffer(o.r, out.data(), 16 * 4, 16, 0, 0, 3);
  // Luma 16 to 235 is stretched to 0 to 255: 255 * 61 / 219 is 71 after truncation, so the pixel
  // is 0x474747.
  const uint32_t g = 255 * (77 - 16) / 219;
  EXPECT_EQ(out[0], g << 16 | g << 8 | g);

  MovieSpec colour;
  const auto path2 = Save("greyflag", BuildMovie(colour, {FlatFrame(colour, 77, 200, 200)}));
  Opened o2(CVOpen(path2.c_str(), CV_OPEN_GREY));
  ASSERT_NE(o2.r, nullptr);
  EXPECT_TRUE(o2.r->video_flags & kVideoGrey);
  CVDecodeFrame(o2.r);
  // The file does hold chroma of 200, but with the flag the planes keep their initial 0.
  EXPECT_TRUE(PlaneIs(Shown(o2.r).cr, 8, 8, 8, 0));
}

TEST(ReaderPlanes, AlphaIsDecodedOnlyWhenAsked) {
  for (Revision rev : {Revision::kI, Revision::kH}) {
    MovieSpec spec;
    spec.revision = rev;
    spec.video_flags = kVideoAlpha;
    const auto path = Save("alpha", BuildMovie(spec, {FlatFrame(spec, 235, 128, 128, 200)}));
    for (bool ask : {true, false}) {
      Opened o(CVOpen(path.c_str(), ask ? CV_OPEN_ALPHA : 0));
      ASSERT_NE(o.r, nullptr);
      CVDecodeFrame(o.r);
      // Luma and chroma have to be right in both cases: an alpha packet that was not asked for is
      // passed over without disturbing the others.
      EXPECT_TRUE(PlaneIs(Shown(o.r).y, 16, 16, 16, 235));
      EXPECT_TRUE(PlaneIs(Shown(o.r).cb, 8, 8, 8, 128));
      EXPECT_EQ(Shown(o.r).alpha != nullptr, ask);
      std::vector<uint32_t> out(16 * 16, 0);
      CVCopyToBuffer(o.r, out.data(), 16 * 4, 16, 0, 0, 5);
      // Alpha goes into the top byte and is 0 when it was not decoded. Luma 235 with neutral
      // chroma comes out as 0xFE here, not 0xFF.
      EXPECT_EQ(out[17], (ask ? 200u << 24 : 0u) | 0xFEFEFE);
    }
  }
}

TEST(ReaderPlanes, CopyAppliesTheScalingModeAndTheDestinationPosition) {
  MovieSpec spec;
  spec.width = 8, spec.height = 8;
  // Mode 4 doubles the 8 x 8 picture to 16 x 16.
  spec.video_flags = kVideoGrey | (4u << kVideoScaleShift);
  const auto path = Save("copy", BuildMovie(spec, {FlatFrame(spec, 235, 0, 0)}));
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  CVDecodeFrame(o.r);
  const uint32_t w = 20, h = 20;
  std::vector<uint32_t> out(w * h, 1);
  CVCopyToBuffer(o.r, out.data(), w * 4, h, 2, 3, 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Placed at (2, 3), the 16 x 16 picture covers columns 2 to 17 and rows 3 to 18; everything
      // around it has to keep the value 1.
      const bool inside = x >= 2 && x < 18 && y >= 3 && y < 19;
      ASSERT_EQ(out[y * w + x], inside ? 0xFFFFFFu : 1u) << x << "," << y;
    }
  // Bottom-up: the buffer's first row in memory is the picture's last.
  std::vector<uint32_t> flipped(16 * 17, 1);
  // A negative pitch makes the destination count rows from the end of the buffer. Starting at row
  // 1 of 17, the picture's first row lands in memory row 15 and its last in row 0, which leaves
  // memory row 16 untouched.
  CVCopyToBuffer(o.r, flipped.data(), -16 * 4, 17, 0, 1, 3);
  for (uint32_t i = 0; i < 16 * 16; ++i) ASSERT_EQ(flipped[i], 0xFFFFFFu) << i;
  for (uint32_t i = 16 * 16; i < 16 * 17; ++i) ASSERT_EQ(flipped[i], 1u) << i;
}

TEST(ReaderFiles, AFileStillBeingWrittenShowsItsFlushedFrames) {
  const std::string path = TempPath("growing");
  MovieSpec spec;
  spec.capacity = 10;
  MovieFile writer(path, spec);
  for (uint8_t k = 1; k <= 3; ++k) writer.Append(FlatFrame(spec, k, 128, 128));
  writer.Flush();
  writer.Append(FlatFrame(spec, 4, 128, 128));  // appended, not yet counted
  Opened o(CVOpen(path.c_str(), 0));
  ASSERT_NE(o.r, nullptr);
  // The count in the file is brought up to date by Flush, so the fourth frame stays invisible.
  EXPECT_EQ(o.r->frame_count, 3u);
  writer.Append(FlatFrame(spec, 5, 128, 128));
  writer.Flush();
  // This reader keeps the count it found when it was opened. It wraps after frame 3 although five
  // frames have been flushed by now.
  for (uint32_t k = 1; k <= 3; ++k) {
    CVDecodeFrame(o.r);
    EXPECT_EQ(Shown(o.r).y[0], k);
    CVNextFrame(o.r);
  }
  EXPECT_EQ(o.r->frame, 1u);
  Opened later(CVOpen(path.c_str(), 0));
  ASSERT_NE(later.r, nullptr);
  EXPECT_EQ(later.r->frame_count, 5u);
}

TEST(ReaderFiles, OpensAMovieEmbeddedInAnotherFileFromItsDescriptor) {
  MovieSpec spec;
  // The movie sits between 1000 bytes in front and 500 behind that do not belong to it.
  std::vector<uint8_t> bytes(1000, 0xEE);
  const auto movie = BuildMovie(spec, {FlatFrame(spec, 42, 128, 128), FlatFrame(spec, 43, 128, 128)});
  bytes.insert(bytes.end(), movie.begin(), movie.end());
  bytes.resize(bytes.size() + 500, 0xEE);
  const auto path = Save("embedded", bytes);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The descriptor's position tells the reader where the movie begins, so it has to be set before
  // CVOpen.
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  {
    // With CV_OPEN_HANDLE the path argument is not a string but the descriptor's number cast to a
    // pointer.
    Opened o(CVOpen(reinterpret_cast<const char *>(static_cast<intptr_t>(fd)), CV_OPEN_HANDLE | CV_OPEN_FOREGROUND));
    ASSERT_NE(o.r, nullptr) << CVLastError();
    // The movie was built without regard to the bytes in front of it, so the second frame is found
    // only if its position is taken from the movie's start.
    CVNextFrame(o.r);
    CVDecodeFrame(o.r);
    EXPECT_EQ(Shown(o.r).y[0], 43);
  }
  // The reader is closed by now, and lseek would return -1 on a closed descriptor.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR) >= 0, true);  // the caller's descriptor stays open
  ::close(fd);
}

}  // namespace
}  // namespace zelm::testing
