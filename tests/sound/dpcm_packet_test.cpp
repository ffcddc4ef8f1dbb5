// Differential PCM packets: sample orders, wrap-around of samples and of the ring,
// and packets that end early or carry nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound_chunks.h"
#include "vex/decoder/dpcm_packet.h"

namespace vexor {
namespace {

using testing::BitWriter;

std::vector<uint8_t> Decode(const std::vector<uint8_t> &packet, uint32_t count, uint32_t ring = 0, uint32_t at = 0,
                            uint8_t silence = 0x80) {
  std::vector<uint8_t> out(ring ? ring : count, 0xEE);
  PacketTrees trees;
  RingWriter w(out, at);
  DecodeDpcmPacket(packet, count, silence, w, trees);
  return out;
}

// A single-leaf tree for value v: 0, the value, the closing 0.
void SingleLeaf(BitWriter &w, uint8_t v) {
  w.PutBit(1);  // present
  w.PutBit(0);
  w.Put(v, 8);
  w.PutBit(0);
}

TEST(DpcmPacket, RoundTripsEveryLayout) {
  struct Case {
    bool stereo, wide;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    testing::TrackFormat f;
    f.stereo = c.stereo;
    f.wide = c.wide;
    std::vector<uint8_t> pcm = testing::TestSignal(f, 700 * f.frame_bytes());
    EXPECT_EQ(Decode(testing::DpcmPacket(pcm, c.stereo, c.wide), static_cast<uint32_t>(pcm.size())), pcm)
        << c.stereo << c.wide;
  }
}

TEST(DpcmPacket, OneMonoSampleNeedsNoTree) {
  BitWriter w;
  w.Put(1, 3);   // data, mono, 8-bit
  w.PutBit(0);   // no tree
  w.Put(0x42, 8);
  EXPECT_EQ(Decode(w.Finish(), 1), std::vector<uint8_t>{0x42});
}

TEST(DpcmPacket, StereoWideFirstFrameIsRightHighFirstAndStoredLeftLittleEndian) {
  BitWriter w;
  w.Put(7, 3);
  for (int t = 0; t < 4; ++t) w.PutBit(0);
  for (uint8_t b : {0x12, 0x34, 0x56, 0x78}) w.Put(b, 8);  // right high, right low, left high, left low
  EXPECT_EQ(Decode(w.Finish(), 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

TEST(DpcmPacket, DeltasWrapAroundTheSampleRange) {
  BitWriter w8;
  w8.Put(1, 3);
  SingleLeaf(w8, 0xFF);
  w8.Put(0x00, 8);
  EXPECT_EQ(Decode(w8.Finish(), 3), (std::vector<uint8_t>{0x00, 0xFF, 0xFE}));

  BitWriter w16;
  w16.Put(5, 3);
  SingleLeaf(w16, 0xFF);  // low
  SingleLeaf(w16, 0xFF);  // high
  w16.Put(0, 8);
  w16.Put(0, 8);
  EXPECT_EQ(Decode(w16.Finish(), 4), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
}

TEST(DpcmPacket, WritesAcrossTheRingEnd) {
  testing::TrackFormat f;
  f.wide = true;
  std::vector<uint8_t> pcm = testing::TestSignal(f, 40);
  std::vector<uint8_t> ring = Decode(testing::DpcmPacket(pcm, false, true), 40, 64, 50);
  std::vector<uint8_t> got(ring.begin() + 50, ring.end());
  got.insert(got.end(), ring.begin(), ring.begin() + 26);
  EXPECT_EQ(got, pcm);
  EXPECT_EQ(ring[26], 0xEE);  // nothing beyond
}

TEST(DpcmPacket, ShortOrEmptyPacketsLeaveSilence) {
  testing::TrackFormat f;
  f.wide = true;
  std::vector<uint8_t> pcm = testing::TestSignal(f, 400);
  std::vector<uint8_t> packet = testing::DpcmPacket(pcm, false, true);
  packet.resize(packet.size() / 2);  // bits run out half way
  std::vector<uint8_t> got = Decode(packet, 400);
  size_t end = got.size();  // where the silence begins
  while (end >= 2 && got[end - 1] == 0 && got[end - 2] == 0) end -= 2;
  EXPECT_GT(end, 20u);
  EXPECT_LT(end, 400u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(end), pcm.begin()));

  BitWriter none;
  none.Put(0, 3);  // no data
  EXPECT_EQ(Decode(none.Finish(), 5), std::vector<uint8_t>(5, 0x80));
  EXPECT_EQ(Decode({}, 6, 0, 0, 0), std::vector<uint8_t>(6, 0));
}

TEST(DpcmPacket, DamagedTreesNeverWriteOutsideTheCount) {
  // Random packets: the count is always written exactly, never more.
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> packet(1 + i % 97);
    for (auto &b : packet) {
      seed = seed * 1103515245 + 12345;
      b = static_cast<uint8_t>(seed >> 16);
    }
    std::vector<uint8_t> out = Decode(packet, 37, 64, 40);
    for (size_t k = 13; k < 40; ++k) ASSERT_EQ(out[k], 0xEE) << i << " " << k;
  }
}

}  // namespace
}  // namespace vexor
