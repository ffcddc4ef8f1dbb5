// The container: header fields, the layout of track table and index, plane geometry,
// and the walk over a frame record's audio packets.
#include <gtest/gtest.h>

#include "zelm/format/container.h"
#include "zelm/format/frame_record.h"

namespace zelm {
namespace {

// The tests serialize headers and layouts and look at the resulting bytes at literal offsets, so
// an error shared by the serializer and the parser would still show. This sample header is their
// common start, and each test changes the fields it needs. The frame record tests build small
// records by hand and check where the walk over the size fields ends up.
FileHeader SampleHeader() {
  FileHeader h;
  h.revision = Revision::kH;
  h.size_after_magic = 1000;
  h.frame_count = 40;
  h.largest_frame = 321;
  h.index_capacity = 100;
  h.width = 33;
  h.height = 17;
  h.rate_num = 30000;
  h.rate_den = 1001;
  h.video_flags = kVideoGrey | (4u << kVideoScaleShift);
  h.track_count = 2;
  return h;
}

TEST(ContainerHeader, FieldsRoundTripAtTheirOffsets) {
  const FileHeader h = SampleHeader();
  std::array<uint8_t, kHeaderBytes> bytes{};
  SerializeHeader(h, bytes);
  // The revision is the fourth byte of the file, right behind the three fixed letters.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZLMh");
  EXPECT_EQ(LoadLe32(&bytes[8]), 40u);
  EXPECT_EQ(LoadLe32(&bytes[16]), 100u);
  EXPECT_EQ(LoadLe32(&bytes[20]), 33u);
  EXPECT_EQ(LoadLe32(&bytes[36]), h.video_flags);
  EXPECT_EQ(LoadLe32(&bytes[40]), 2u);
  FileHeader back;
  ASSERT_TRUE(ParseHeader(bytes, back));
  EXPECT_EQ(back.revision, Revision::kH);
  EXPECT_EQ(back.rate_den, 1001u);
  EXPECT_EQ(back.largest_frame, 321u);
}

TEST(ContainerHeader, AcceptsTheFourRevisionsOnly) {
  std::array<uint8_t, kHeaderBytes> bytes{};
  SerializeHeader(SampleHeader(), bytes);
  FileHeader h;
  for (char c : std::string("fghi")) {
    bytes[3] = static_cast<uint8_t>(c);
    EXPECT_TRUE(ParseHeader(bytes, h)) << c;
  }
  // The explicit length keeps the zero byte in the string. The letters e and j lie just outside
  // the accepted range f to i.
  for (char c : std::string("ejZ\0", 4)) {
    bytes[3] = static_cast<uint8_t>(c);
    EXPECT_FALSE(ParseHeader(bytes, h)) << c;
  }
  // A valid revision is put back first, so the rejection can come from the first byte alone.
  bytes[3] = 'i';
  bytes[0] = 'z';
  EXPECT_FALSE(ParseHeader(bytes, h));
}

TEST(ContainerLayout, NoTracksPutsTheIndexRightAfterTheHeader) {
  FileHeader h = SampleHeader();
  h.track_count = 0;
  h.index_capacity = 3;
  // The index has one entry more than its capacity, and the key frame mark sits in the lowest bit:
  // 60 becomes 61.
  const uint32_t index[4] = {60 | kIndexKeyFrame, 80, 0, 0};
  const auto bytes = SerializeLayout(h, {}, index);
  ASSERT_EQ(bytes.size(), 44u + 16u);
  EXPECT_EQ(FirstFrameOffset(0, 3), 60u);
  EXPECT_EQ(LoadLe32(&bytes[44]), 61u);
  EXPECT_EQ(LoadLe32(&bytes[48]), 80u);
}

TEST(ContainerLayout, IndexOfAPartlyWrittenFileKeepsZerosBeyondItsFrames) {
  FileHeader h = SampleHeader();  // capacity 100, 40 frames, 2 tracks
  TrackTable tracks{{4000, 5000}, {kTrackTransform | 22050, kTrackTransform | kTrackStereo | 44100}, {7, 9}};
  std::vector<uint32_t> index(41);
  // Forty frames need 41 entries, the last being where the final frame ends. With the first frame
  // at 472, entry 40 is 472 + 320 = 792.
  for (uint32_t k = 0; k <= 40; ++k) index[k] = static_cast<uint32_t>(FirstFrameOffset(2, 100)) + 8 * k;
  const auto bytes = SerializeLayout(h, tracks, index);
  // The header is followed by three words for each of two tracks and 101 index words of four
  // bytes.
  ASSERT_EQ(bytes.size(), 44u + 24u + 404u);
  EXPECT_EQ(LoadLe32(&bytes[44]), 4000u);
  // The track table is stored column by column: both first words, then both second words, then
  // both third words. Track 1's second word is therefore at 44 + 8 + 4 = 56.
  EXPECT_EQ(LoadLe32(&bytes[44 + 8 + 4]), kTrackTransform | kTrackStereo | 44100);
  EXPECT_EQ(LoadLe32(&bytes[44 + 16 + 4]), 9u);
  EXPECT_EQ(LoadLe32(&bytes[IndexOffset(2) + 4 * 40]), index[40]);
  for (uint32_t k = 41; k <= 100; ++k) EXPECT_EQ(LoadLe32(&bytes[IndexOffset(2) + 4 * k]), 0u) << k;
}

TEST(ContainerGeometry, PadsPlanesToWholeBlocks) {
  // Luma goes from 33x17 up to 40x24. Half of 33 is more than 16 and half of 17 more than 8, so
  // chroma needs a third block across and a second one down.
  const PlaneGeometry g = GeometryOf(33, 17);
  EXPECT_EQ(g.luma_width, 40u);
  EXPECT_EQ(g.luma_height, 24u);
  EXPECT_EQ(g.chroma_width, 24u);
  EXPECT_EQ(g.chroma_height, 16u);
  const PlaneGeometry exact = GeometryOf(64, 48);
  EXPECT_EQ(exact.chroma_width, 32u);
  EXPECT_EQ(exact.chroma_height, 24u);
}

TEST(FrameRecordWalk, FindsEachTracksPacketAndTheVideo) {
  // Track 0 empty, track 1 a packet of decoded size 1234 and 8 data bytes, video 4 bytes.
  std::vector<uint8_t> r(4 + 4 + 4 + 8 + 4, 0);
  // The size counts what follows it, the 4-byte decoded size and the 8 data bytes. An empty packet
  // is just its zero size field.
  StoreLe32(&r[4], 12);
  StoreLe32(&r[8], 1234);
  r[12] = 0xAB;
  AudioPacket p;
  ASSERT_TRUE(FindAudioPacket(r, 2, 0, &p));
  EXPECT_TRUE(p.data.empty());
  ASSERT_TRUE(FindAudioPacket(r, 2, 1, &p));
  EXPECT_EQ(p.decoded_size, 1234u);
  ASSERT_EQ(p.data.size(), 8u);
  EXPECT_EQ(p.data[0], 0xAB);
  uint32_t video = 0;
  ASSERT_TRUE(FindVideoPacket(r, 2, &video));
  // Track 0 takes 4 bytes and track 1 takes 4 + 12, so video starts at 20.
  EXPECT_EQ(video, 20u);
  EXPECT_FALSE(FindAudioPacket(r, 2, 2, &p));
}

TEST(FrameRecordWalk, RejectsPacketsLargerThanTheRecord) {
  struct Case {
    uint32_t size;
    bool ok;
  };
  // After the size field 12 bytes remain, so 12 just fits and 13 doesn't. Adding 4 to 0xFFFFFFFF
  // in 32 bits would wrap to 3 and seem to fit. A size of 2 is too small for the decoded size a
  // packet that isn't empty begins with.
  for (const Case c : {Case{12, true}, Case{13, false}, Case{0xFFFFFFFF, false}, Case{2, false}}) {
    std::vector<uint8_t> r(16, 0);
    StoreLe32(&r[0], c.size);
    uint32_t video = 0;
    EXPECT_EQ(FindVideoPacket(r, 1, &video), c.ok) << c.size;
  }
  uint32_t video = 0;
  // Three bytes can't even hold the size field.
  EXPECT_FALSE(FindVideoPacket(std::vector<uint8_t>(3, 0), 1, &video));
}

}  // namespace
}  // namespace zelm
