// orvinfo's facts of movies made by the kit's encoder and of hand-built
// compressed-video containers, and clean refusals of damaged ones.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "orvinfo/movie_facts.h"
#include "orvinfo_test_util.h"

namespace orvinfo::testing {
namespace {

// The busiest run of `window` frames, the straightforward way: sum and 1-based start.
std::pair<uint64_t, uint32_t> Busiest(const std::vector<uint64_t> &sizes, size_t window) {
  // A movie no longer than the window is a single run starting at frame 1. An empty list gives a
  // sum of 0.
  if (sizes.size() <= window) return {std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}), 1};
  uint64_t best = 0;
  uint32_t start = 1;
  for (size_t s = 0; s + window <= sizes.size(); ++s) {
    const uint64_t sum = std::accumulate(sizes.begin() + s, sizes.begin() + s + window, uint64_t{0});
    // The strict comparison keeps the earliest of equal runs, and leaves start at 1 when all sizes
    // are zero. The reader has to settle ties the same way for ExpectRates to pass.
    if (sum > best) best = sum, start = static_cast<uint32_t>(s + 1);
  }
  return {best, start};
}

// Takes one size per frame, with 0 for a frame that has no data. The list must not be empty,
// because the largest element is dereferenced, and seconds must not be zero. A failed ASSERT here
// leaves this helper but not the test that called it.
void ExpectRates(const DataRates &got, const std::vector<uint64_t> &sizes, size_t window, double seconds) {
  const uint64_t total = std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
  EXPECT_EQ(got.total, total);
  EXPECT_EQ(got.largest, *std::max_element(sizes.begin(), sizes.end()));
  ASSERT_TRUE(got.average.has_value());
  // The average is in bytes per second, rounded to nearest: track 0 of the encoded movie below has
  // 8512 bytes in 1.3334 s, which is 6383.68 and so 6384.
  EXPECT_EQ(*got.average, static_cast<uint64_t>(std::llround(total / seconds)));
  const auto [highest, start] = Busiest(sizes, window);
  EXPECT_EQ(got.highest, highest);
  EXPECT_EQ(got.highest_start, start);
}

TEST(OrvinfoPaletteVideo, ReportsHeaderTracksAndRatesOfAnEncodedMovie) {
  const std::string path = orv::test::TempDir() + "/tracks.vxr";
  constexpr uint32_t kFrames = 20;
  vexenc::Options o;
  // A negative rate is a frame time in units of 10 microseconds and reads back as 6667. A positive
  // one is in milliseconds: the 66 used in the damage test reads back as 6600. Twenty frames of
  // 66.67 ms give the 1.3334 seconds expected below.
  o.frame_rate = -6667;  // 15 frames per second
  o.ring_frame = true;
  // Interlacing doubles the display height, 8 to 16, while the stored height stays 8.
  o.line_mode = vexenc::LineMode::kInterlaced;
  // In these words 0x20000000 marks 16-bit samples and 0x10000000 stereo, with the sample rate in
  // the low bits. The compressed-video format words in SampleZlm place the same two marks one bit
  // higher.
  o.track_info[0] = 0x40000000u | 0x20000000u | 0x10000000u | 22050;  // raw 16-bit stereo
  o.track_info[1] = 0x40000000u | 11025;                               // raw 8-bit mono
  std::vector<std::vector<uint32_t>> bodies(2, std::vector<uint32_t>(kFrames));
  std::vector<uint64_t> chunks0, chunks1;
  for (uint32_t t = 0; t < kFrames; ++t) {
    // Body sizes run from 400 to 448 in a scattered order, so the windows have different sums and
    // the busiest start is a real test. Multiples of 4 keep 16-bit stereo samples whole.
    bodies[0][t] = 400 + 4 * ((t * 7) % 13);
    bodies[1][t] = t % 3 == 0 ? 100 : 0;
    chunks0.push_back(bodies[0][t] + 4);  // the length word counts itself
    // A frame without a chunk has no length word either, so it counts as 0 and not 4.
    chunks1.push_back(bodies[1][t] ? bodies[1][t] + 4 : 0);
  }
  ASSERT_EQ(MakePaletteMovie(path, o, 16, 8, kFrames, bodies), "");

  MovieFacts f;
  std::string error;
  ASSERT_TRUE(ReadMovieFacts(path, f, error)) << error;
  EXPECT_EQ(f.kind, MovieKind::kPaletteVideo);
  EXPECT_EQ(f.magic, "VXR4");
  EXPECT_EQ(f.width, 16u);
  EXPECT_EQ(f.height, 8u);
  EXPECT_EQ(f.display_height, 16u);
  EXPECT_EQ(f.frames, kFrames);
  EXPECT_TRUE(f.ring);
  EXPECT_TRUE(f.interlaced);
  EXPECT_FALSE(f.doubled);
  EXPECT_EQ(f.frame_time, 6667u);
  EXPECT_NEAR(f.seconds, 1.3334, 1e-9);
  EXPECT_GE(f.data.largest, 8u);
  ASSERT_EQ(f.tracks.size(), 2u);
  EXPECT_EQ(f.tracks[0].coding, "raw");
  EXPECT_EQ(f.tracks[0].sample_rate, 22050u);
  EXPECT_EQ(f.tracks[0].bits, 16u);
  EXPECT_EQ(f.tracks[0].channels, 2u);
  EXPECT_EQ(f.tracks[1].number, 1u);
  EXPECT_EQ(f.tracks[1].bits, 8u);
  EXPECT_EQ(f.tracks[1].channels, 1u);
  // 100000 / 6667 = 14 frames make the one-second window.
  ExpectRates(f.tracks[0].data, chunks0, 14, f.seconds);
  // Seven chunks of 104 bytes make 728 in all. No 14-frame window holds more than five of them, so
  // the highest is 520, and the first window wins the tie.
  ExpectRates(f.tracks[1].data, chunks1, 14, f.seconds);
}

TEST(OrvinfoPaletteVideo, FrameDataAddsUpToTheRecordsAndUntimedMoviesHaveNoAverage) {
  const std::string path = orv::test::TempDir() + "/plain.vxr";
  vexenc::Options o;
  o.format = vexenc::Format::kVxr2;
  o.line_mode = vexenc::LineMode::kDoubled;
  ASSERT_EQ(MakePaletteMovie(path, o, 12, 4, 3, {}), "");
  const std::vector<uint8_t> bytes = ReadFile(path);
  // The size of the tree data is a little-endian word at offset 52 of the header.
  const uint32_t tree_bytes = bytes[52] | bytes[53] << 8 | bytes[54] << 16 | bytes[55] << 24;

  MovieFacts f;
  std::string error;
  ASSERT_TRUE(ReadMovieFacts(path, f, error)) << error;
  EXPECT_EQ(f.magic, "VXR2");
  EXPECT_TRUE(f.doubled);
  EXPECT_EQ(f.frame_time, 0u);
  EXPECT_EQ(f.seconds, 0.0);
  EXPECT_FALSE(f.data.average.has_value());
  // What remains is the frame records: the file less the 104-byte header, five table bytes for
  // each of the three frames (a 4-byte size and one more byte) and the tree data.
  EXPECT_EQ(f.data.total, bytes.size() - 104 - 5 * 3 - tree_bytes);
  EXPECT_EQ(f.data.highest, f.data.total) << "untimed: all frames count as one second";
  EXPECT_TRUE(f.tracks.empty());
}

ZlmMovie SampleZlm() {
  ZlmMovie m;
  m.flags = 0x00020000u | 0x00100000u | (4u << 28);  // grey, alpha, scaling mode 4
  // Four frames in an index with room for five, so that the frame count and the capacity can't be
  // confused. Video sizes are multiples of 4, as ZlmMovie asks.
  m.video = {96, 40, 44, 200};
  m.key = {true, false, false, true};
  // Here 0x40000000 means 16-bit and 0x20000000 stereo, so the second track is 8-bit mono. A
  // packet that isn't empty needs at least 4 bytes, because BuildZlm writes the decoded size over
  // its first four.
  m.tracks = {{4096, 0x80000000u | 0x40000000u | 0x20000000u | 44100, 7, {1000, 0, 240, 8}},
              {2048, 0x80000000u | 22050, 9, {0, 0, 0, 16}}};
  return m;
}

TEST(OrvinfoCompressedVideo, ReportsHeaderTrackTableIndexAndPackets) {
  const ZlmMovie m = SampleZlm();
  const std::string path = orv::test::TempDir() + "/sample.zlm";
  WriteFile(path, BuildZlm(m));
  MovieFacts f;
  std::string error;
  ASSERT_TRUE(ReadMovieFacts(path, f, error)) << error;
  EXPECT_EQ(f.kind, MovieKind::kCompressedVideo);
  EXPECT_EQ(f.magic, "ZLMi");
  EXPECT_EQ(f.width, 33u);
  EXPECT_EQ(f.height, 17u);
  // Scaling mode 4 doubles both sides, 33x17 to 66x34. The movie with zero flags in the next test
  // keeps its width of 33.
  EXPECT_EQ(f.display_width, 66u);
  EXPECT_EQ(f.display_height, 34u);
  EXPECT_EQ(f.frames, 4u);
  EXPECT_EQ(f.index_capacity, 5u);
  EXPECT_EQ(f.key_frames, 2u);
  EXPECT_TRUE(f.grey);
  EXPECT_TRUE(f.alpha);
  EXPECT_EQ(f.scaling_mode, 4u);
  EXPECT_NEAR(f.frames_per_second, 29.97003, 1e-5);
  EXPECT_NEAR(f.seconds, 4 * 1001 / 30000.0, 1e-12);
  // Frame records: the packets (size word + packet) then the video packet.
  std::vector<uint64_t> records;
  for (size_t k = 0; k < m.video.size(); ++k) {
    uint64_t bytes = m.video[k];
    // A track's size word is in the record even when its packet is empty. The four records come to
    // 1104, 48, 292 and 232 bytes.
    for (const ZlmTrack &t : m.tracks) bytes += 4 + t.packets[k];
    records.push_back(bytes);
  }
  // The 30-frame window is longer than the movie, so the highest rate is the full 1676 bytes,
  // starting at frame 1.
  ExpectRates(f.data, records, 30, f.seconds);
  ASSERT_EQ(f.tracks.size(), 2u);
  EXPECT_EQ(f.tracks[0].id, 7u);
  EXPECT_EQ(f.tracks[0].coding, "transform");
  EXPECT_EQ(f.tracks[0].sample_rate, 44100u);
  EXPECT_EQ(f.tracks[0].bits, 16u);
  EXPECT_EQ(f.tracks[0].channels, 2u);
  EXPECT_EQ(f.tracks[0].largest_decoded, 4096u);
  EXPECT_EQ(f.tracks[1].id, 9u);
  EXPECT_EQ(f.tracks[1].bits, 8u);
  EXPECT_EQ(f.tracks[1].channels, 1u);
  // Track totals leave out the size word of an empty packet, although the frame records above
  // include it: frame 2 adds nothing here.
  EXPECT_EQ(f.tracks[0].data.total, 1004u + 244u + 12u);
  EXPECT_EQ(f.tracks[0].data.largest, 1004u);
  EXPECT_EQ(f.tracks[1].data.total, 20u);
}

TEST(OrvinfoCompressedVideo, NoTracksAndOlderRevisions) {
  ZlmMovie m;
  m.magic = "ZLMf";
  // The index is exactly full, the limit at which a frame count is still accepted. With no tracks
  // it follows the 44-byte header directly.
  m.capacity = 1;
  m.rate_num = 15;
  m.rate_den = 1;
  m.video = {8};
  m.key = {true};
  const std::string path = orv::test::TempDir() + "/f.zlm";
  WriteFile(path, BuildZlm(m));
  MovieFacts f;
  std::string error;
  ASSERT_TRUE(ReadMovieFacts(path, f, error)) << error;
  EXPECT_EQ(f.magic, "ZLMf");
  EXPECT_EQ(f.display_width, 33u);
  EXPECT_TRUE(f.tracks.empty());
  EXPECT_EQ(f.data.total, 8u);
}

TEST(OrvinfoDamage, DamagedAndUnknownFilesAreRefusedCleanly) {
  const std::vector<uint8_t> good = BuildZlm(SampleZlm());
  struct Case {
    const char *name;
    // Takes the bytes by value, so a case damages its own copy and damage never builds up from one
    // case to the next.
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
    const char *error_part;
  };
  // Offsets follow BuildZlm: two tracks take 24 bytes after the 44-byte header, so the index
  // starts at 68 and the first record at 92. The huge counts are picked to wrap in 32 bits:
  // 0xFFFFFFFF + 1 entries and 0x40000000 * 12 track bytes both come to 0, so a size check done in
  // 32 bits would let them through.
  const Case cases[] = {
      {"unknown magic", [](std::vector<uint8_t> b) { b[3] = 'j'; return b; }, "not a palette-video"},
      {"no frames", [](std::vector<uint8_t> b) { PutU32(b, 8, 0); return b; },
       "The file doesn't contain any compressed frames yet."},
      {"frames beyond the index", [](std::vector<uint8_t> b) { PutU32(b, 8, 6); return b; }, "more frames"},
      {"huge index", [](std::vector<uint8_t> b) { PutU32(b, 16, 0xFFFFFFFFu); return b; }, "past the end"},
      {"huge track count", [](std::vector<uint8_t> b) { PutU32(b, 40, 0x40000000u); return b; }, "past the end"},
      {"no rate", [](std::vector<uint8_t> b) { PutU32(b, 32, 0); return b; }, "no frame rate"},
      {"index past the end", [](std::vector<uint8_t> b) { PutU32(b, 44 + 24 + 8, 0x7FFFFFF0u); return b; },
       "damaged index entry"},
      {"overlapping records", [](std::vector<uint8_t> b) { PutU32(b, 44 + 24 + 4, 44 + 24 + 24); return b; },
       "damaged index entry"},
      {"packet past its record", [](std::vector<uint8_t> b) {
         // Frame 2 starts at 92 + 1104 = 1196, so two bytes hold the offset. It isn't a key frame,
         // so bit 0 of the entry is clear and needs no masking.
         uint32_t start = b[44 + 24 + 4] | b[44 + 24 + 5] << 8;
         PutU32(b, start, 0x10000);  // frame 2's first packet size
         return b;
       }, "damaged audio packet"},
      {"truncated header", [](std::vector<uint8_t> b) { b.erase(b.begin() + 30, b.end()); return b; }, "truncated"},
      {"truncated records", [](std::vector<uint8_t> b) { b.erase(b.end() - 10, b.end()); return b; },
       "damaged index entry"},
      {"empty file", [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; }, "too short"},
  };
  const std::string dir = orv::test::TempDir();
  for (const Case &c : cases) {
    const std::string path = dir + "/bad.zlm";
    WriteFile(path, c.damage(good));
    MovieFacts f;
    std::string error;
    EXPECT_FALSE(ReadMovieFacts(path, f, error)) << c.name;
    // Matching part of the message proves that the intended check refused the file, and not an
    // earlier one.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
  }
}

TEST(OrvinfoDamage, DamagedPaletteVideoTablesAreRefused) {
  const std::string path = orv::test::TempDir() + "/movie.vxr";
  vexenc::Options o;
  o.frame_rate = 66;
  o.track_info[0] = 0x40000000u | 8000;
  // Bodies of 16 bytes become 20-byte chunks with their length word. The third frame has none,
  // which gives the total of 60 checked at the end.
  ASSERT_EQ(MakePaletteMovie(path, o, 8, 8, 4, {{16, 16, 0, 16}}), "");
  const std::vector<uint8_t> good = ReadFile(path);
  struct Case {
    const char *name;
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
    const char *error_part;
  };
  // The size table starts at 104, right after the header. The tree size 0xFFFFFFF0 plus the 124
  // bytes before the trees wraps to 108 in 32 bits, so this case needs a wider sum to be caught.
  const Case cases[] = {
      {"huge frame count", [](std::vector<uint8_t> b) { PutU32(b, 12, 0x7FFFFFFFu); return b; }, "past the end"},
      {"huge tree data", [](std::vector<uint8_t> b) { PutU32(b, 52, 0xFFFFFFF0u); return b; }, "past the end"},
      {"no frames", [](std::vector<uint8_t> b) { PutU32(b, 12, 0); return b; }, "no frames"},
      {"frame past the end", [](std::vector<uint8_t> b) { PutU32(b, 104, 0x100000u); return b; },
       "runs past the end"},
      {"chunk length past its record", [](std::vector<uint8_t> b) {
         // Two bytes are enough while the encoder's tree data stays under 64 KiB, as for this 8x8
         // movie.
         const uint32_t trees = b[52] | b[53] << 8;
         PutU32(b, 104 + 5 * 4 + trees, 0x1000);  // frame 1's audio chunk length
         return b;
       }, "damaged audio chunk"},
      {"truncated header", [](std::vector<uint8_t> b) { b.erase(b.begin() + 50, b.end()); return b; }, "truncated"},
  };
  for (const Case &c : cases) {
    // A separate name keeps movie.vxr whole for the read after the loop.
    const std::string bad = orv::test::TempDir() + "/bad.vxr";
    WriteFile(bad, c.damage(good));
    MovieFacts f;
    std::string error;
    EXPECT_FALSE(ReadMovieFacts(bad, f, error)) << c.name;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
  }
  // The undamaged movie reads, its one track with 20-byte chunks in three frames.
  MovieFacts f;
  std::string error;
  ASSERT_TRUE(ReadMovieFacts(path, f, error)) << error;
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_EQ(f.tracks[0].data.total, 60u);
  EXPECT_EQ(f.frame_time, 6600u);
}

}  // namespace
}  // namespace orvinfo::testing
