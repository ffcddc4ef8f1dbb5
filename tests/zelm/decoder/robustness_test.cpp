// Damaged and hostile input: the reader rejects or clips what does not fit and never
// reads or writes outside its buffers (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <random>

#include "decoder_test_util.h"
#include "sample_movies.h"
#include "zelm/format/messages.h"

namespace zelm::testing {
namespace {

// Opens, decodes, copies and plays the sound of every frame, twice round.
void Exercise(const std::vector<uint8_t> &bytes, const std::string &stem) {
  // A refused file ends the run quietly, since refusal is a valid answer to damaged bytes. Once a
  // file opens, return values are ignored except the sound size, because damaged frames may fail
  // to decode.
  const std::string path = TempPath(stem);
  ASSERT_TRUE(WriteFile(path, bytes));
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_ALPHA);
  if (!r) return;
  // The cast widens width before the multiplication, and the extra element keeps the vector from
  // being empty. The sound buffer below gets its spare byte for the same reason.
  std::vector<uint32_t> picture(static_cast<size_t>(r->width) * r->height + 1);
  CVTrack *t = r->track_count ? CVTrackOpen(r, 0) : nullptr;
  std::vector<uint8_t> sound(t ? t->buffer_size + 1 : 1);
  for (uint32_t k = 0; k < 2 * r->frame_count; ++k) {
    CVDecodeFrame(r);
    CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(r->width * 4), r->height, 0, 0, 5);
    if (t) {
      EXPECT_LE(CVTrackDecode(t, sound.data()), t->buffer_size);
    }
    CVNextFrame(r);
  }
  CVTrackClose(t);
  CVClose(r);
}

// Both sides must be given the same i % 3 flag. Parity and the flag repeat with period six, so
// sixty rounds cover each combination. Word_bytes equal to the packet size shows that the decoder
// consumed exactly what was written.
TEST(RobustPlanes, MixedPlanesDecodeWholeAndEndOnTheirLastWord) {
  std::mt19937 rng(8);
  for (int i = 0; i < 60; ++i) {
    const uint32_t w = 8 * (2 + rng() % 8), h = 8 * (2 + rng() % 6);
    const bool key = i % 2;
    const auto packet = MixedPlane(rng, w, h, key, i % 3 == 0);
    TestPlane plane(w, h);
    const auto result = plane.Decode(packet, i % 3 == 0);
    EXPECT_TRUE(result.complete) << i;
    EXPECT_EQ(result.word_bytes, packet.size()) << i;
  }
}

TEST(RobustPlanes, ACountBeyondTheBundleBufferStopsThePlane) {
  TestPlane plane(16, 8);
  // The plane starts as all sevens so that a single written pixel would show. The final comparison
  // proves the count was refused before any block was drawn.
  plane.current.assign(plane.current.size(), 7);
  BitWriter b;
  for (uint32_t i = 0; i < kMapCount; ++i) b.Put(0, kTreeNumberBits);
  b.Put((1u << CountBits(Bundle::kBlockTypes, 16)) - 1, CountBits(Bundle::kBlockTypes, 16));  // 1023 > 514
  b.PutBit(1);
  b.Put(9, 4);
  b.PadToWord();
  EXPECT_FALSE(plane.Decode(b.bytes()).complete);
  EXPECT_EQ(plane.current, std::vector<uint8_t>(16 * 8, 7));
}

TEST(RobustPlanes, TakingMoreThanAChunkHeldIsCaughtAtTheRowsEnd) {
  // Two raw blocks but one colour in the chunk.
  TestPlane plane(16, 16);
  // Two raw 8x8 blocks call for 128 colours against the one supplied. The block types themselves
  // are well formed, so the decoder gets as far as drawing before the shortage can be noticed.
  BitWriter b;
  for (uint32_t i = 0; i < kMapCount; ++i) b.Put(0, kTreeNumberBits);
  b.Put(2, CountBits(Bundle::kBlockTypes, 16));
  b.PutBit(1), b.Put(9, 4);
  b.Put(0, CountBits(Bundle::kSubBlockTypes, 16));
  b.Put(1, CountBits(Bundle::kColours, 16));
  b.PutBit(1), b.Put(1, 4), b.Put(2, 4);
  // The first three bundles were written by hand above. The rest get a count of zero, so the
  // colours are the only bundle that falls short.
  for (uint32_t i = 3; i < kBundleCount; ++i) b.Put(0, CountBits(static_cast<Bundle>(i), 16));
  b.PadToWord();
  EXPECT_FALSE(plane.Decode(b.bytes()).complete);
}

TEST(RobustPlanes, TruncatedAndDamagedPacketsStayInsideThePlane) {
  std::mt19937 rng(9);
  for (int i = 0; i < 300; ++i) {
    const uint32_t w = 8 * (2 + rng() % 5), h = 8 * (2 + rng() % 4);
    auto packet = MixedPlane(rng, w, h, false, false);
    if (i % 2) {
      // The new length runs from 0 to the full size inclusive, so empty packets, untouched ones
      // and ones ending inside a word can all occur.
      packet.resize(rng() % (packet.size() + 1));
    } else {
      // One to seven single-bit flips. The same bit may be hit twice and restored, and a damaged
      // packet may still decode, so completeness is not asserted.
      for (int k = 0; k < 1 + i % 7; ++k) packet[rng() % packet.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    TestPlane plane(w, h);
    const auto result = plane.Decode(packet);
    // The bound is the packet length rounded up to whole 32-bit words: 5 bytes allow (5 + 3) / 4 *
    // 4 = 8.
    EXPECT_LE(result.word_bytes, (packet.size() + 3) / 4 * 4) << i;
  }
}

TEST(RobustFiles, IndexEntriesOutsideTheFileOrBackwardsEndThePlayableFrames) {
  MovieSpec spec;
  const auto good = MixedMovie(1, spec, 6, false);
  const uint64_t index = IndexOffset(0);
  struct Case {
    uint32_t entry;     // index entry to damage
    uint32_t value;     // 0: backwards, 1: past the end, 2: odd
    uint32_t frames;    // playable frames left
  };
  // Entry k is where frame k - 1 ends, so damaging it leaves k - 1 playable frames: entry 3 leaves
  // frames 0 and 1, and entry 6, the closing one, leaves five of six. Damaging entry 0 leaves
  // none, and the open fails.
  for (const Case c : {Case{3, 0, 2}, Case{5, 1, 4}, Case{6, 1, 5}, Case{2, 2, 1}, Case{0, 1, 0}}) {
    auto bytes = good;
    // Entry 0 has no predecessor and uses its own offset. The mask drops the bits of the entry
    // that are not part of the offset.
    const uint32_t before = LoadLe32(&bytes[index + 4 * (c.entry ? c.entry - 1 : 0)]) & kIndexOffsetMask;
    const uint32_t v = c.value == 0 ? before - 4 : c.value == 1 ? static_cast<uint32_t>(bytes.size()) + 4 : before + 2;
    StoreLe32(&bytes[index + 4 * c.entry], v);
    const auto path = TempPath("index");
    ASSERT_TRUE(WriteFile(path, bytes));
    CVReader *r = CVOpen(path.c_str(), 0);
    if (c.frames == 0) {
      EXPECT_EQ(r, nullptr);
      EXPECT_STREQ(CVLastError(), kMsgNotZelm);
      continue;
    }
    ASSERT_NE(r, nullptr) << c.entry;
    EXPECT_EQ(r->frame_count, c.frames) << c.entry;
    CVClose(r);
  }
}

TEST(RobustFiles, HeadersThatWouldCostMoreThanTheFileAreRefused) {
  MovieSpec spec;
  const auto good = MixedMovie(2, spec, 2, false);
  struct Case {
    uint32_t offset, value;
  };
  // Each case damages a fresh copy in one field, so that field alone must cause the refusal.
  for (const Case c : {Case{16, 0x40000000}, Case{40, 0x10000000}, Case{20, 100000}, Case{24, 0}}) {
    auto bytes = good;
    StoreLe32(&bytes[c.offset], c.value);
    const auto path = TempPath("header");
    ASSERT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(CVOpen(path.c_str(), 0), nullptr) << c.offset;
    EXPECT_STREQ(CVLastError(), kMsgNotZelm);
  }
  // More frames than the index holds: only the index's frames count.
  auto bytes = good;
  StoreLe32(&bytes[8], 50);
  const auto path = TempPath("count");
  ASSERT_TRUE(WriteFile(path, bytes));
  CVReader *r = CVOpen(path.c_str(), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->frame_count, 2u);
  CVClose(r);
}

TEST(RobustFiles, AnAudioPacketLargerThanItsFrameSilencesTheFrame) {
  MovieSpec spec;
  auto bytes = MixedMovie(3, spec, 2, true);
  const uint64_t first = FirstFrameOffset(1, 2);
  // The value is still positive as a signed 32-bit number, but adding 16 or more to it would
  // overflow one, so a careless bounds sum would show here.
  StoreLe32(&bytes[first], 0x7FFFFFF0);
  const auto path = TempPath("audiosize");
  ASSERT_TRUE(WriteFile(path, bytes));
  CVReader *r = CVOpen(path.c_str(), 0);
  ASSERT_NE(r, nullptr);
  CVTrack *t = CVTrackOpen(r, 0);
  ASSERT_NE(t, nullptr);
  std::vector<uint8_t> sound(t->buffer_size);
  EXPECT_EQ(CVTrackDecode(t, sound.data()), 0u);
  // The luma is copied before decoding, because the comparison needs the old pixels and not a
  // pointer to them. Shown is asked again afterwards.
  const std::vector<uint8_t> before(Shown(r).y, Shown(r).y + 16 * 16);
  CVDecodeFrame(r);
  EXPECT_EQ(std::vector<uint8_t>(Shown(r).y, Shown(r).y + 16 * 16), before);
  CVNextFrame(r);
  // The damage is confined to its own frame: the next one must give sound again.
  EXPECT_GT(CVTrackDecode(t, sound.data()), 0u);
  CVTrackClose(t);
  CVClose(r);
}

TEST(RobustFiles, TruncatedAndDamagedMoviesPlayWithoutHarm) {
  std::mt19937 rng(10);
  for (int i = 0; i < 40; ++i) {
    MovieSpec spec;
    spec.revision = static_cast<Revision>('f' + i % 4);
    // Widths of 8 to 47 and heights of 8 to 37 are mostly not multiples of eight, so partly
    // covered edge blocks are exercised too.
    spec.width = 8 + rng() % 40, spec.height = 8 + rng() % 30;
    spec.video_flags = (i % 5 == 0 ? kVideoAlpha : 0) | (i % 7 == 0 ? kVideoGrey : 0) |
                       ((rng() % 8) << kVideoScaleShift);
    auto bytes = MixedMovie(static_cast<uint32_t>(i), spec, 3, i % 2 == 0);
    Exercise(bytes, "intact");
    auto cut = bytes;
    // The remainder is below the full size, so at least one byte is lost. The overwrites further
    // down work on the full-length movie, not on this cut one.
    cut.resize(rng() % bytes.size());
    Exercise(cut, "cut");
    for (int k = 0; k < 20; ++k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    Exercise(bytes, "damaged");
  }
}

}  // namespace
}  // namespace zelm::testing
