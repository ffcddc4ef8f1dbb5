/*
 * Tests the buffered file layer, which mixes bit fields, little-endian integers and raw blocks on
 * one handle. Many tests prepare or check the bytes on disk with standard streams, so the library
 * is not judged only by its own reading. Written data is compared after the close, because until
 * then it may still wait in the buffer. Several tests repeat the same steps over a shared table of
 * buffer sizes, since buffering must not change results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "orvutil.h"
#include "support/media.h"

namespace {

// Gives the tests a directory from TempDir before the body runs, and builds file names inside it.
class OrvFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = orv::test::TempDir(); }
  std::string Path(const char *leaf) const { return dir_ + "/" + leaf; }

  void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};

// Every buffer size of the kit must give the same bytes and values.
constexpr int32_t kBufferSizes[] = {0, 1, 3, 1024, -4096, 64000};

TEST_F(OrvFileTest, BitFieldsAreLeastSignificantBitFirst) {
  for (int32_t buffer : kBufferSizes) {
    std::string path = Path("bits");
    ORVFile *f = ORVFileCreate(buffer, path.c_str());
    ASSERT_NE(f, nullptr);
    // Low bits go out first: 0xABC fills byte 0 with BC and the low half of byte 1 with A, then D
    // takes the high half, giving BC DA.
    ORVFilePutBits(f, 0xABC, 12);
    ORVFilePutBits(f, 0xD, 4);
    ORVFileClose(f);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0xBC, 0xDA})) << buffer;

    f = ORVFileOpen(buffer, path.c_str(), ORVFILE_READ);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ORVFileGetBits(f, 4), 0xCu);
    // This field crosses a byte: B from the top of byte 0 is its low half and A from byte 1 its
    // high half.
    EXPECT_EQ(ORVFileGetBits(f, 8), 0xABu);
    EXPECT_EQ(ORVFileGetBits(f, 4), 0xDu);
    ORVFileClose(f);
  }
}

TEST_F(OrvFileTest, MixedWidthsRoundTripAtEveryBitOffset) {
  // Values of every width, written after 0..7 leading bits, read back the same way.
  const uint32_t widths[] = {1, 3, 7, 8, 9, 13, 16, 17, 23, 24, 25, 31, 32};
  for (int32_t buffer : kBufferSizes) {
    for (uint32_t lead = 0; lead < 8; ++lead) {
      std::string path = Path("mixed");
      ORVFile *f = ORVFileCreate(buffer, path.c_str());
      ASSERT_NE(f, nullptr);
      if (lead) ORVFilePutBits(f, 0x55, lead);
      // The seed depends only on the lead, so the reading loop can restart the same sequence
      // instead of storing the written values.
      uint32_t seed = 0x9E3779B9u * (lead + 1);
      for (uint32_t w : widths) {
        seed = seed * 1664525u + 1013904223u;
        // The full 32-bit value is passed on purpose; only its low w bits may reach the file, or
        // the neighbouring fields would be damaged.
        ORVFilePutBits(f, seed, w);
      }
      // The widths add up to 209 bits, so this put begins at bit (209 + lead) mod 8: bit 1 for
      // lead 0, and a byte boundary only for lead 7.
      ORVFilePut16(f, 0xBEEF);
      ORVFilePut32(f, 0x12345678);
      uint8_t bytes[3] = {1, 2, 3};
      ORVFilePut(f, bytes, 3);
      ORVFileClose(f);

      f = ORVFileOpen(buffer, path.c_str(), ORVFILE_READ);
      ASSERT_NE(f, nullptr);
      if (lead) { EXPECT_EQ(ORVFileGetBits(f, lead), 0x55u & ((1u << lead) - 1)); }
      seed = 0x9E3779B9u * (lead + 1);
      for (uint32_t w : widths) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting a 32-bit value by 32 is undefined in C++, so the full width gets its mask
        // separately.
        uint32_t mask = w == 32 ? ~0u : (1u << w) - 1;
        EXPECT_EQ(ORVFileGetBits(f, w), seed & mask) << "buffer " << buffer << " lead " << lead << " width " << w;
      }
      EXPECT_EQ(ORVFileGet16(f), 0xBEEFu);
      EXPECT_EQ(ORVFileGet32(f), 0x12345678u);
      uint8_t back[3] = {};
      EXPECT_EQ(ORVFileGet(f, back, 3), 3u);
      EXPECT_EQ(back[2], 3);
      ORVFileClose(f);
    }
  }
}

TEST_F(OrvFileTest, PositionsCountTheByteThatHoldsTheNextBit) {
  std::string path = Path("pos");
  ORVFile *f = ORVFileCreate(1024, path.c_str());
  // Three bits leave the position at byte 0, bit 3. The close still writes this unfinished byte,
  // with its upper bits zero, as 0x05.
  ORVFilePutBits(f, 5, 3);
  EXPECT_EQ(ORVFileGetPos(f), 0u);
  EXPECT_EQ(ORVFileBitPos(f), 3u);
  ORVFileClose(f);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0x05}));

  WriteBytes(path, {0xFF, 0x01});
  f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  EXPECT_EQ(ORVFileGetBits(f, 3), 7u);
  EXPECT_EQ(ORVFileGetPos(f), 0u);
  // Skips the five bits left in byte 0, so the next read starts at byte 1.
  ORVFileByteAlign(f);
  EXPECT_EQ(ORVFileGetPos(f), 1u);
  EXPECT_EQ(ORVFileGet8(f), 1u);
  ORVFileClose(f);
}

// The seek returns the byte position held before it. Code that wants to restart a byte at bit 0
// cannot do so by seeking to the byte it is already in, since that keeps the bit position.
TEST_F(OrvFileTest, SeekToTheSamePlaceKeepsTheBitPositionAnyOtherClearsIt) {
  std::string path = Path("seek");
  WriteBytes(path, {0xF0, 0x0F, 0xAA});
  ORVFile *f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  ORVFileGetBits(f, 4);
  EXPECT_EQ(ORVFileSetPos(f, 0), 0u);
  EXPECT_EQ(ORVFileBitPos(f), 4u);
  EXPECT_EQ(ORVFileGetBits(f, 4), 0xFu);
  EXPECT_EQ(ORVFileSetPos(f, 2), 1u);
  EXPECT_EQ(ORVFileBitPos(f), 0u);
  EXPECT_EQ(ORVFileGet8(f), 0xAAu);
  ORVFileClose(f);
}

TEST_F(OrvFileTest, CountsOutsideOneToThirtyTwo) {
  std::string path = Path("count");
  WriteBytes(path, {0x03});
  ORVFile *f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  // A count of 0 consumes nothing, so the next call still begins at bit 0.
  EXPECT_EQ(ORVFileGetBits(f, 0), 0u);
  EXPECT_EQ(ORVFileGetPos(f), 0u);
  EXPECT_EQ(ORVFileBitPos(f), 0u);
  EXPECT_EQ(ORVFileGetBits(f, 33), 1u);  // 33 reads one bit
  EXPECT_EQ(ORVFileBitPos(f), 1u);
  ORVFileClose(f);
}

TEST_F(OrvFileTest, OpenRefusesBadModesAndNamesThatDoNotFit) {
  std::string path = Path("exists");
  WriteBytes(path, {1});
  // The file exists, so the refusal can only come from the mode.
  EXPECT_EQ(ORVFileOpen(1024, path.c_str(), 252), nullptr);
  EXPECT_EQ(ORVFileOpen(1024, nullptr, ORVFILE_READ), nullptr);
  EXPECT_EQ(ORVFileOpen(1024, Path("missing").c_str(), ORVFILE_READ), nullptr);
  EXPECT_EQ(ORVFileOpen(1024, dir_.c_str(), ORVFILE_READ), nullptr);  // a directory is no file

  // Directory, slash and filler add up to 128 characters, one more than the longest accepted name.
  // The temporary path itself must not exceed 127 characters, or the unsigned subtraction would
  // wrap.
  std::string long_name = dir_ + "/" + std::string(127 - dir_.size(), 'x');
  ASSERT_EQ(long_name.size(), 128u);
  EXPECT_EQ(ORVFileCreate(1024, long_name.c_str()), nullptr);
  struct stat st{};
  EXPECT_NE(stat(long_name.c_str(), &st), 0);  // nothing was created under a cut name either
  EXPECT_NE(stat(long_name.substr(0, 127).c_str(), &st), 0);

  std::string fits = long_name.substr(0, 127);
  ORVFile *f = ORVFileCreate(1024, fits.c_str());
  ASSERT_NE(f, nullptr);
  char name[ORVFILE_NAME_SIZE];
  EXPECT_STREQ(ORVFileGetName(f, name), fits.c_str());
  EXPECT_STREQ(name, fits.c_str());
  ORVFileClose(f);
}

// Calls on a null handle return zero or null, except that the end test answers 1, so a loop that
// reads until the end stops.
TEST_F(OrvFileTest, NullHandleDoesNothing) {
  uint8_t b = 0;
  EXPECT_EQ(ORVFileGet8(nullptr), 0u);
  EXPECT_EQ(ORVFileGetNB(nullptr, &b, 1), 0u);
  EXPECT_EQ(ORVFilePutBits(nullptr, 1, 3), 0u);
  EXPECT_EQ(ORVFileGetPos(nullptr), 0u);
  EXPECT_EQ(ORVFileSize(nullptr), 0u);
  EXPECT_EQ(ORVFileAtEnd(nullptr), 1);
  EXPECT_EQ(ORVFileGetName(nullptr, nullptr), nullptr);
  ORVFileFlush(nullptr, 1);
  ORVFileAlign(nullptr, 4);
  ORVFileClose(nullptr);
}

TEST_F(OrvFileTest, AlignExtendsTheFileWithZeros) {
  std::string path = Path("align");
  WriteBytes(path, std::vector<uint8_t>(24, 0x11));
  ORVFile *f = ORVFileOpen(1024, path.c_str(), ORVFILE_READWRITE);
  ORVFileSetPos(f, 20);
  // From 20 the next multiple of 16 is 32, beyond the 24 bytes present. The old bytes 20 to 23
  // must survive, and only 24 to 31 are new zeros.
  ORVFileAlign(f, 16);
  EXPECT_EQ(ORVFileGetPos(f), 32u);
  ORVFileClose(f);
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[23], 0x11);
  for (size_t i = 24; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;

  f = ORVFileOpen(1024, path.c_str(), ORVFILE_READWRITE);
  ORVFileSetPos(f, 5);
  ORVFileAlign(f, 8);  // inside the file: only moves
  EXPECT_EQ(ORVFileGetPos(f), 8u);
  EXPECT_EQ(ORVFileSize(f), 32u);
  ORVFileClose(f);
}

// The size includes the terminating null: 2 takes one character and leaves the rest of the line
// for the next call, and 1 takes none. At the end of the file the result is an empty text, not
// null, so it looks the same as a blank line; ORVFileAtEnd tells them apart.
TEST_F(OrvFileTest, GetLineTrimsLineEndsAndHonoursTheSize) {
  std::string path = Path("lines");
  WriteBytes(path, {'a', 'b', '\r', '\n', 'c', 'd'});
  char line[16];
  ORVFile *f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  EXPECT_STREQ(ORVFileGetLine(f, line, sizeof line), "ab");
  EXPECT_STREQ(ORVFileGetLine(f, line, sizeof line), "cd");
  EXPECT_STREQ(ORVFileGetLine(f, line, sizeof line), "");
  ORVFileClose(f);

  f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  EXPECT_STREQ(ORVFileGetLine(f, line, 2), "a");
  EXPECT_EQ(ORVFileGetPos(f), 1u);
  line[0] = 'z';
  EXPECT_STREQ(ORVFileGetLine(f, line, 1), "");
  EXPECT_EQ(ORVFileGetPos(f), 1u);  // nothing read
  ORVFileClose(f);
}

TEST_F(OrvFileTest, GetLineOnANullOrClosedHandleDoesNothing) {
  char line[8] = "keep";
  EXPECT_EQ(ORVFileGetLine(nullptr, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "keep");
  // The other fields are zero, so the mark alone must make the call refuse and leave the text
  // untouched.
  ORVFile closed{};
  closed.os_handle = -1;  // the mark of a closed file
  EXPECT_EQ(ORVFileGetLine(&closed, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "keep");
}

TEST_F(OrvFileTest, SmallFileIsServedFromTheBuffer) {
  std::string path = Path("ten");
  WriteBytes(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ORVFile *f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  uint8_t out[20] = {};
  EXPECT_EQ(ORVFileGet(f, out, 4), 4u);
  // Asking for 4 bytes loaded all 10, so fill is 10 and offset 10 is the first one outside the
  // buffer.
  EXPECT_EQ(f->fill, 10u);
  EXPECT_EQ(ORVFileIsInBuffer(f, 0), 1u);
  EXPECT_EQ(ORVFileIsInBuffer(f, 10), 0u);
  EXPECT_EQ(ORVFileSetPos(f, 0), 4u);
  EXPECT_EQ(f->cursor, 0u);  // the seek moved only the cursor
  // Had the seek gone to the system, this would no longer be 10.
  EXPECT_EQ(f->os_position, 10u);
  // Twenty bytes are asked for and ten exist; the returned count is how a caller learns of the
  // short read.
  EXPECT_EQ(ORVFileGet(f, out, 20), 10u);
  EXPECT_EQ(out[9], 9);
  EXPECT_EQ(ORVFileAtEnd(f), 1);
  ORVFileClose(f);
}

// Missing bytes count as zero in the upper places, so a 32-bit read of the single byte AB gives
// 0x000000AB. The value alone does not show that the end was passed.
TEST_F(OrvFileTest, ReadsPastTheEndGiveZeros) {
  std::string path = Path("short");
  WriteBytes(path, {0xAB});
  for (int32_t buffer : kBufferSizes) {
    ORVFile *f = ORVFileOpen(buffer, path.c_str(), ORVFILE_READ);
    EXPECT_EQ(ORVFileGet32(f), 0xABu) << buffer;
    EXPECT_EQ(ORVFileGet16(f), 0u);
    EXPECT_EQ(ORVFileGetBits(f, 5), 0u);
    EXPECT_EQ(ORVFileGet8(f), 0u);
    ORVFileClose(f);
  }
}

// Reading ahead can leave the system's file position beyond the caller's place, so a write after a
// read has to land at the caller's place, and a read after a write has to see the new byte. The
// last read joins 00 01 EE 03, low byte first, into 0x03EE0100.
TEST_F(OrvFileTest, SwitchingBetweenReadingAndWritingKeepsThePlace) {
  for (int32_t buffer : kBufferSizes) {
    std::string path = Path("rw");
    WriteBytes(path, {0, 1, 2, 3, 4, 5, 6, 7});
    ORVFile *f = ORVFileOpen(buffer, path.c_str(), ORVFILE_READWRITE);
    EXPECT_EQ(ORVFileGet16(f), 0x0100u);
    ORVFilePut8(f, 0xEE);   // overwrites byte 2
    EXPECT_EQ(ORVFileGet8(f), 3u);
    ORVFileSetPos(f, 7);
    ORVFilePut16(f, 0xCCDD);  // extends the file by one byte
    EXPECT_EQ(ORVFileSize(f), 9u);
    ORVFileSetPos(f, 0);
    EXPECT_EQ(ORVFileGet32(f), 0x03EE0100u);
    ORVFileClose(f);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0, 1, 0xEE, 3, 4, 5, 6, 0xDD, 0xCC})) << buffer;
  }
}

TEST_F(OrvFileTest, LargeTransfersBypassTheBuffer) {
  std::string path = Path("large");
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ORVFile *f = ORVFileCreate(1024, path.c_str());
  EXPECT_EQ(ORVFilePut(f, data.data(), 10), 10u);
  // Ten bytes may still be pending from the previous put. They must reach the file before this
  // block, which is larger than the buffer, or the order would be lost.
  EXPECT_EQ(ORVFilePut(f, data.data() + 10, 9990), 9990u);
  EXPECT_EQ(f->write_error, 0u);
  ORVFileClose(f);
  EXPECT_EQ(ReadBytes(path), data);

  f = ORVFileOpen(1024, path.c_str(), ORVFILE_READ);
  std::vector<uint8_t> back(10000);
  EXPECT_EQ(ORVFileGet(f, back.data(), 100), 100u);
  // The first 100 bytes may have loaded more than was asked for, so this read has to use up the
  // buffered rest before taking bytes from the file.
  EXPECT_EQ(ORVFileGet(f, back.data() + 100, 9900), 9900u);
  EXPECT_EQ(back, data);
  ORVFileClose(f);
}

TEST_F(OrvFileTest, ShortWritesSetTheWriteErrorFlag) {
  // Linux lets this device be opened but fails writes to it as if the disk were full.
  ORVFile *f = ORVFileCreate(0, "/dev/full");
  if (!f) GTEST_SKIP() << "/dev/full is not available";
  uint8_t b = 1;
  EXPECT_EQ(ORVFilePutNB(f, &b, 1), 0u);
  EXPECT_EQ(f->write_error, 1u);
  ORVFileClose(f);
}

// 0 means done, 1 that the source does not exist, and 2 another refusal, such as an existing
// target or a directory. Rename takes the new name first, so its early 1 is about the missing "a".
TEST_F(OrvFileTest, EraseAndRenameReportTheirOutcome) {
  std::string a = Path("a"), b = Path("b");
  EXPECT_EQ(ORVFileErase(a.c_str()), 1u);
  EXPECT_EQ(ORVFileRename(b.c_str(), a.c_str()), 1u);
  WriteBytes(a, {1});
  EXPECT_EQ(ORVFileRename(b.c_str(), a.c_str()), 0u);
  EXPECT_EQ(ReadBytes(b), (std::vector<uint8_t>{1}));
  WriteBytes(a, {2});
  EXPECT_EQ(ORVFileRename(b.c_str(), a.c_str()), 2u);  // a move never replaces a file
  EXPECT_EQ(ORVFileErase(b.c_str()), 0u);
  EXPECT_EQ(ORVFileErase(dir_.c_str()), 2u);
}

TEST_F(OrvFileTest, FileTimesUseTheHighWordOfWindowsFileTime) {
  std::string path = Path("time");
  ORVFile *f = ORVFileCreate(1024, path.c_str());
  ORVFilePut8(f, 1);
  // 0x01D00000 << 32 is in 2014; any value past 1970 survives the round trip.
  ORVFileSetTime(f, 0x01D00000u);
  // One step of the high word is 2^32 units of 100 ns, about 430 seconds, so finer differences
  // between times are lost.
  EXPECT_EQ(ORVFileGetTime(f), 0x01D00000u);
  ORVFileClose(f);
  EXPECT_EQ(ReadBytes(path).size(), 1u);  // the pending byte was flushed first
}

}  // namespace
