// The RIFF reader's indexes and its refusals of files it cannot or must not trust.
#include <gtest/gtest.h>

#include <filesystem>

#include "orvutil/formats/avi/mini_avi.h"
#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_reader.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "support/media.h"

namespace orv::test {
namespace {

using avi::AviReader;

// Overwrites four bytes in place, low byte first, without changing the length; at + 3 must lie
// inside b.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class AviReading : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Two 2 x 2 24-bit frames with sound chunks between them.
  MiniAvi Sample(MiniIndex index) {
    // Video chunks are numbers 0 and 2 of the file, sound chunks 1 and 3; the tests index
    // chunk_offsets that way. A row of two pixels takes 6 bytes padded to 8, hence 16 per frame.
    std::vector<MiniChunk> chunks{{0, "db", std::vector<uint8_t>(16, 1)},
                                  {1, "wb", {1, 2, 3, 4}},
                                  {0, "db", std::vector<uint8_t>(16, 2)},
                                  {1, "wb", {5, 6}}};
    return BuildAvi({{"vids", "DIB ", BitmapFormat(2, 2, 24, 0)}, {"auds", "\0\0\0\0", WaveFormat(1, 1, 8000, 8)}},
                    chunks, index, 2, 2);
  }
  // A refused file gives null with error set and no test failure, so the tests for broken files
  // can use it too.
  std::unique_ptr<AviReader> Open(const std::vector<uint8_t> &bytes, std::string &error) {
    const std::string path = dir_ + "/f.avi";
    WriteBytes(path, bytes);
    return AviReader::Open(path.c_str(), error);
  }

  std::string dir_;
};

TEST_F(AviReading, EveryIndexKindFindsTheSameChunks) {
  for (MiniIndex kind : {MiniIndex::kRelative, MiniIndex::kAbsolute, MiniIndex::kNone}) {
    const MiniAvi built = Sample(kind);
    std::string error;
    auto reader = Open(built.bytes, error);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->stream_count(), 2u);
    ASSERT_EQ(reader->chunk_count(0), 2u);
    ASSERT_EQ(reader->chunk_count(1), 2u);
    // The reader reports where the data starts, 8 bytes past the header offset that the builder
    // noted. Chunk 1 of the video stream is chunk 2 of the file.
    EXPECT_EQ(reader->chunk(0, 1).offset, built.chunk_offsets[2] + 8);
    std::vector<uint8_t> data;
    ASSERT_TRUE(reader->ReadChunk(1, 0, data));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(reader->info(0).rate, 15u);
  }
}

TEST_F(AviReading, SoundReadsAcrossChunks) {
  const MiniAvi built = Sample(MiniIndex::kRelative);
  WriteBytes(dir_ + "/s.avi", built.bytes);
  std::string error;
  // The number counts sound streams only: 0 finds the file's stream 1, and 1 finds nothing further
  // down.
  auto sound = avi::AviSound::Open((dir_ + "/s.avi").c_str(), 0, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->rate(), 8000u);
  EXPECT_EQ(sound->total_bytes(), 6u);
  uint8_t out[8] = {};
  // The two sound chunks read as one run of bytes 1 to 6. From offset 2 only 3, 4, 5 and 6 remain,
  // so a request for 8 returns 4 and crosses the chunk border.
  EXPECT_EQ(sound->Read(2, out, 8), 4u);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[3], 6);
  EXPECT_FALSE(avi::AviSound::Open((dir_ + "/s.avi").c_str(), 1, error));
  EXPECT_EQ(error, avi::kErrorNoSound);
}

TEST_F(AviReading, IndexEntriesOutsideTheMovieListOrBackwardsAreDropped) {
  MiniAvi built = Sample(MiniIndex::kRelative);
  // Index entries are 16 bytes with the offset at byte 8, so this changes entry 2.
  Set32(built.bytes, built.legacy_index + 16 * 2 + 8, 0x7FFFFFF0);  // second video chunk far away
  // Offset 4 is the first chunk of the movie list, while the first sound chunk stands at 4 + 8 +
  // 16 = 28.
  Set32(built.bytes, built.legacy_index + 16 * 3 + 8, 4);            // last sound chunk before the first
  std::string error;
  auto reader = Open(built.bytes, error);
  // Bad entries cost only themselves; the file still opens with the rest.
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->chunk_count(0), 1u);
  EXPECT_EQ(reader->chunk_count(1), 1u);
}

TEST_F(AviReading, MalformedFilesAreRefused) {
  struct Case {
    const char *name;
    std::function<void(MiniAvi &)> spoil;
  };
  // The patched places follow from the builder's layout. The header list's size is at 16, after
  // the 12-byte form header and the list's id. The first stream header's size is at 104: form 12,
  // header list 12, main header 8 + 56, stream list 12, id 4. A cut at 100 ends right before that
  // stream header.
  const std::vector<Case> cases = {
      {"not RIFF", [](MiniAvi &a) { a.bytes[0] = 'X'; }},
      {"header list past the form", [](MiniAvi &a) { Set32(a.bytes, 16, 0x7FFFFFFF); }},
      {"stream header past its list", [](MiniAvi &a) { Set32(a.bytes, 12 + 12 + 8 + 56 + 12 + 4, 5000); }},
      {"cut inside the headers", [](MiniAvi &a) { a.bytes.resize(100); }},
      {"empty", [](MiniAvi &a) { a.bytes.clear(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file for each case, so that one spoiled spot does not carry over to the next.
    MiniAvi built = Sample(MiniIndex::kRelative);
    c.spoil(built);
    std::string error;
    EXPECT_FALSE(Open(built.bytes, error));
    EXPECT_EQ(error, avi::kErrorReading);
  }
}

TEST_F(AviReading, TruncatedMovieKeepsTheChunksThatAreThere) {
  MiniAvi built = Sample(MiniIndex::kNone);
  // Keeps the 8-byte header and 4 of the 16 data bytes. Without an index the chunks must be found
  // by walking the list, and the incomplete one must not be counted.
  built.bytes.resize(built.chunk_offsets[2] + 12);  // the second frame cut short
  std::string error;
  auto reader = Open(built.bytes, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->chunk_count(0), 1u);
}

TEST_F(AviReading, FramesBeyondTheStreamLimitAreRefused) {
  // A 2 x 2 picture needs at most 16 bytes + the slack for compressed data.
  std::vector<MiniChunk> chunks{{0, "dc", std::vector<uint8_t>(100000, 0)}};
  const MiniAvi built = BuildAvi({{"vids", "MJPG", BitmapFormat(2, 2, 24, avi::kCodecMjpeg)}}, chunks,
                                 MiniIndex::kRelative, 2, 2);
  std::string error;
  auto reader = Open(built.bytes, error);
  // Opening succeeds although the chunk is far too large; the limit applies when the chunk is
  // read.
  ASSERT_TRUE(reader);
  std::vector<uint8_t> data;
  EXPECT_FALSE(reader->ReadChunk(0, 0, data));
}

TEST_F(AviReading, CodecsNotDecodedHereAreNamedInTheRefusal) {
  std::vector<MiniChunk> chunks{{0, "dc", std::vector<uint8_t>(16, 0)}};
  const MiniAvi built = BuildAvi({{"vids", "cvid", BitmapFormat(2, 2, 24, Code("cvid"))},
                                  {"auds", "\0\0\0\0", WaveFormat(0x55, 2, 44100, 16)}},
                                 chunks, MiniIndex::kRelative, 2, 2);
  const std::string path = dir_ + "/c.avi";
  WriteBytes(path, built.bytes);
  std::string error;
  EXPECT_FALSE(avi::AviVideo::Open(path.c_str(), error));
  // The message carries the four letters of the compression code, and the one for sound below pads
  // the format tag to four hex digits.
  EXPECT_EQ(error, "AVI video compression \"cvid\" is not supported.");
  EXPECT_FALSE(avi::AviSound::Open(path.c_str(), 0, error));
  EXPECT_EQ(error, "AVI sound format 0x0055 is not supported (PCM only).");
}

TEST_F(AviReading, HugePicturesInTinyFilesAreRefused) {
  std::vector<MiniChunk> chunks{{0, "dc", {0, 0}}};
  // At four bytes a pixel this picture would need 1.6 GB, while its only chunk holds 2 bytes. It
  // has to be refused on opening, before any frame is asked for.
  const MiniAvi built =
      BuildAvi({{"vids", "MJPG", BitmapFormat(20000, 20000, 24, avi::kCodecMjpeg)}}, chunks, MiniIndex::kNone, 2, 2);
  const std::string path = dir_ + "/h.avi";
  WriteBytes(path, built.bytes);
  std::string error;
  EXPECT_FALSE(avi::AviVideo::Open(path.c_str(), error));
}

}  // namespace
}  // namespace orv::test
