// Damaged movies: every open failure is clean and says why; damaged frames stop
// decoding inside their buffers; targets that cannot hold the movie are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/endian.h"
#include "vex/decoder/state.h"
#include "vexdec_test_util.h"

namespace vexor::testing {
namespace {

// Patches four bytes in place, low byte first, without a range check: at + 4 must not pass the end
// of b.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) { orv::platform::StoreLe32(&b[at], v); }
uint32_t Get32(const std::vector<uint8_t> &b, size_t at) { return orv::platform::LoadLe32(&b[at]); }

// Opens an exact-size image as the fuzz target does, capturing the debug output.
std::string OpenDamaged(const std::vector<uint8_t> &bytes) {
  // The profile turns on debug output, which is how the reason for a failed open reaches stderr
  // and the caller.
  std::string profile = orv::test::TempDir() + "/profile.ini";
  std::ofstream(profile) << "[Vexor]\nDebug=1\n";
  const char *old = std::getenv("ORV_PROFILE");
  // Copied at once, since the pointer from getenv may not survive the setenv below.
  std::string saved = old ? old : "";
  setenv("ORV_PROFILE", profile.c_str(), 1);
  // Damage that erases bytes leaves spare capacity in the caller's vector. A fresh copy normally
  // has none, so a memory checker can notice a read past the end.
  std::vector<uint8_t> exact(bytes);
  ::testing::internal::CaptureStderr();
  Vex *v = OpenMovie(reinterpret_cast<const char *>(exact.data()), VEX_OPEN_MEMORY, -1, exact.size());
  std::string text = ::testing::internal::GetCapturedStderr();
  // Runs before either return, so the test profile does not stay active. A variable that was unset
  // ends up empty.
  setenv("ORV_PROFILE", saved.c_str(), 1);
  if (v) {
    VexClose(v);
    return "opened";
  }
  return text;
}

TEST(DamagedFiles, OpenFailsWithItsReason) {
  const Movie m = RandomMovie(61, 32, 16, 3, false);
  const auto good = WriteMovie(m);
  const uint32_t tree_size = Get32(good, 52);
  // The offsets follow WriteMovie's layout: a 104-byte header, then four size bytes and one type
  // byte for each of the three frames, which puts the tree data at 119.
  const size_t tree_start = 104 + 5 * 3;

  // A present big tree without its low-byte tree.
  BitWriter missing;
  // In BigTree::Write the first bit says the tree is present and the second that its low byte trie
  // follows; here the second is 0.
  missing.PutBit(1);
  missing.PutBit(0);

  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> damage;
    const char *message;
  } cases[] = {
      {"not a movie", [](auto &b) { b[3] = '3'; }, kMsgNotVexor},
      {"header cut", [](auto &b) { b.erase(b.begin() + 60, b.end()); }, kMsgNotVexor},
      {"no frames", [](auto &b) { Put32(b, 12, 0); }, kMsgBadTables},
      {"largest frame", [](auto &b) { Put32(b, 4, 16384), Put32(b, 8, 16384), Put32(b, 20, 4); }, "opened"},
      {"frame too wide", [](auto &b) { Put32(b, 4, 16385); }, kMsgFrameTooLarge},
      {"frame too tall", [](auto &b) { Put32(b, 8, 65532); }, kMsgFrameTooLarge},
      {"doubled height would wrap", [](auto &b) { Put32(b, 8, 0x80000004u), Put32(b, 20, 4); }, kMsgFrameTooLarge},
      {"tables past the end", [](auto &b) { Put32(b, 12, 1000); }, kMsgTooShort},
      // Found by fuzzing: the ring frame made the record count wrap to 0.
      {"frame count wraps with the ring frame", [](auto &b) {
         // Flag bit 0 adds the ring frame to the count, and 0xFFFFFFFF + 1 is 0 in 32 bits.
         Put32(b, 12, 0xFFFFFFFF);
         Put32(b, 20, 1);
       }, kMsgBadTables},
      {"tree data past the end", [](auto &b) { Put32(b, 52, 0x10000000); }, kMsgTooShort},
      {"records past the end", [](auto &b) { b.erase(b.end() - 4, b.end()); }, kMsgTooShort},
      {"size table says more", [&](auto &b) { Put32(b, 104, Get32(b, 104) + 4096); }, kMsgTooShort},
      {"tree storage too small", [](auto &b) { Put32(b, 60, 8); }, kMsgBadTrees},
      {"tree data ends early", [&](auto &b) {
         // Halves the tree data and makes the size fields agree with the shorter file. Otherwise
         // the open would already fail as too short and never reach the trees.
         b.erase(b.begin() + tree_start + tree_size / 2, b.end());
         Put32(b, 52, tree_size / 2);
         Put32(b, 104, 0);
         Put32(b, 108, 0);
         Put32(b, 112, 0);
       }, kMsgBadTrees},
      {"missing byte tree", [&](auto &b) {
         // Swaps the tree data for the two-bit stream and updates its size, so the records are
         // still found right behind it.
         auto bits = missing.Finish();
         b.erase(b.begin() + tree_start, b.begin() + tree_start + tree_size);
         b.insert(b.begin() + tree_start, bits.begin(), bits.end());
         Put32(b, 52, static_cast<uint32_t>(bits.size()));
       }, kMsgBadTrees},
  };
  // Shows that the undamaged image opens, so each failure below comes from its own damage.
  EXPECT_EQ(OpenDamaged(good), "opened");
  for (const auto &c : cases) {
    auto bytes = good;
    c.damage(bytes);
    EXPECT_EQ(OpenDamaged(bytes), c.message) << c.name;
  }
}

TEST(DamagedFiles, FrameWhoseBitsRunOutStops) {
  Movie m = RandomMovie(62, 64, 64, 2, true);
  auto full = WriteMovie(m);
  // Frame 1 keeps only a few bytes of its video: decoding stops early, inside its buffers.
  Movie cut = m;
  auto video = WriteMovie(m);
  // Replaces only the coded bits. The runs stay in the movie, so WriteMovie still builds the same
  // trees from them.
  cut.frames[1].raw_video = std::vector<uint8_t>{0x5A, 0xA5, 0x3C};
  auto image = WriteMovie(cut);
  for (bool simd : {false, true}) {
    SimdScope scope(simd);
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr);
    // Four records of a two-frame movie go round twice: 0, 1, 0, 1.
    auto frames = DecodeAll(v, 4);
    // RandomMovie uses no skips in its first frame, so a clean decode of record 0 overwrites
    // whatever the cut frame left behind.
    EXPECT_EQ(frames[2], RenderFrames(m)[0]) << "the loop starts clean again";
    VexClose(v);
  }
}

TEST(DamagedFiles, ChunkLengthsPastTheRecordShowNothing) {
  Movie m = RandomMovie(63, 32, 16, 2, false);
  m.frames[1].audio.push_back({0, std::vector<uint8_t>(8, 0x80)});
  auto image = WriteMovie(m);
  // The audio chunk of frame 1 claims more bytes than the record has.
  size_t rec1 = 104 + 5 * 2 + Get32(image, 52) + (Get32(image, 104) & ~3u);
  // A record that carries a palette begins with its length in units of four bytes, the length byte
  // included. The audio chunk's length field follows.
  size_t chunk = rec1 + (m.frames[1].palette_codes ? image[rec1] * 4 : 0);
  Put32(image, chunk, 0x7FFFFFF0);
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  Canvas c(32, 16);
  c.Attach(v);
  VexDecodeFrame(v);
  auto before = c.pixels;
  VexAdvance(v);
  VexDecodeFrame(v);
  EXPECT_EQ(c.pixels, before);
  VexClose(v);
}

TEST(Targets, RefusedWhenTheMovieDoesNotFit) {
  auto image = WriteMovie(RandomMovie(64, 32, 16, 1, false));
  Vex *v = OpenImage(image);
  ASSERT_NE(v, nullptr);
  // Large enough for every accepted case; 64x64 bytes is the largest target offered.
  std::vector<uint8_t> buf(64 * 64);
  struct Case {
    const char *name;
    // The pitch is in bytes, so it limits left plus width times the pixel size. With left 1, the
    // 32-pixel movie needs 33 bytes and a pitch of 32 is refused; with two bytes a pixel it needs
    // 64.
    int32_t left, top, pitch;
    uint32_t height, format;
    uint32_t result;
  } cases[] = {
      {"exact fit", 0, 0, 32, 16, 0, 1},
      {"placed inside", 32, 48, 64, 64, 0, 1},
      {"too narrow", 1, 0, 32, 16, 0, 0},
      {"too short", 0, 1, 32, 16, 0, 0},
      {"16-bit needs two bytes a pixel", 0, 0, 32, 16, VEX_TARGET_565, 0},
      {"16-bit fits", 0, 0, 64, 16, VEX_TARGET_555, 1},
      {"negative left", -4, 0, 64, 16, 0, 0},
      {"negative top", 0, -1, 64, 64, 0, 0},
      {"negative pitch", 0, 0, -64, 16, 0, 0},
      {"bottom-up too short", 0, 1, 32, 16, 1, 0},
      {"unknown pixel format", 0, 0, 64, 16, 0x40000000u, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(VexToBuffer(v, c.left, c.top, c.pitch, c.height, buf.data(), c.format), c.result) << c.name;
  }
  // A refused or detached target draws nothing.
  std::fill(buf.begin(), buf.end(), 0xEE);
  // A null buffer detaches the target accepted earlier in the table, so the decode below must
  // leave the 0xEE fill untouched.
  VexToBuffer(v, 0, 0, 64, 64, nullptr, 0);
  VexDecodeFrame(v);
  EXPECT_EQ(VexNextRect(v, 0), 0u);
  for (uint8_t p : buf) ASSERT_EQ(p, 0xEE);
  VexClose(v);
}

TEST(Handles, NullIsIgnored) {
  VexClose(nullptr);
  EXPECT_EQ(VexDecodeFrame(nullptr), 0u);
  VexAdvance(nullptr);
  EXPECT_EQ(VexWait(nullptr), 0u);
  EXPECT_EQ(VexNextRect(nullptr, 0), 0u);
  VexGoto(nullptr, 1);
  VexSummary s{};
  // Checks only that the call returns.
  VexGetSummary(nullptr, &s);
  EXPECT_EQ(VexOpen(nullptr, VEX_OPEN_MEMORY, -1), nullptr);
}

TEST(Simd, UseMMXReportsThePath) {
  EXPECT_EQ(VexUseMMX(0), 0u);
  // The value 2 asks for the current state. After the 0 above it must still report off, so a query
  // cannot switch the path on.
  EXPECT_EQ(VexUseMMX(2), 0u) << "asking does not allow";
  // Leaves SIMD allowed, the same state SimdScope restores for later tests.
  uint32_t allowed = VexUseMMX(1);
  EXPECT_EQ(VexUseMMX(2), allowed);
#if defined(__x86_64__)
  EXPECT_EQ(allowed, 1u);
#endif
}

}  // namespace
}  // namespace vexor::testing
