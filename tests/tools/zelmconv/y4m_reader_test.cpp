// The Y4M reader: chroma layouts, both ranges, and the refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/media.h"
#include "zelmconv/y4m_reader.h"

namespace {

// Makes a file from the bytes and returns its path. The stream is a temporary, so it is flushed
// and closed at the end of its statement, before a caller opens the path. A repeated stem
// overwrites the earlier file.
std::string Write(const std::string &stem, const std::string &bytes) {
  const std::string path = orv::test::TempDir() + "/" + stem + ".y4m";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// One frame as a marker line and then the Y, U and V planes, with one value filling a whole plane.
std::string Frame(size_t luma, uint8_t y, size_t chroma, uint8_t u, uint8_t v) {
  return "FRAME\n" + std::string(luma, static_cast<char>(y)) + std::string(chroma, static_cast<char>(u)) +
         std::string(chroma, static_cast<char>(v));
}

TEST(Y4mReader, RangesAndLayoutsGiveTheirColours) {
  struct Case {
    std::string tags;
    // 4:2:0 halves both sides and rounds up, so 3x3 gives 2x2 = 4 bytes; 4:4:4 keeps the full 9.
    size_t chroma;  // bytes per chroma plane of a 3x3 frame
    uint8_t y, u, v;
    // Alpha is the top byte, then red, green and blue. For Y 128 and V 255 in limited range, 1.164
    // * 112 gives 130 (0x82) for blue, adding 1.596 * 127 takes red past 255, and subtracting
    // 0.813 * 127 leaves green at 27 (0x1B).
    uint32_t pixel;
  };
  for (const Case &c : std::vector<Case>{
           {" C420jpeg", 4, 16, 128, 128, 0xFF000000u},            // limited black
           {" C420", 4, 235, 128, 128, 0xFFFFFFFFu},               // limited white
           {" C444 XCOLORRANGE=FULL", 9, 128, 128, 128, 0xFF808080u},  // full-range grey
           {"", 4, 128, 128, 255, 0xFFFF1B82u},  // no C tag: 4:2:0, limited; red clipped at 255
       }) {
    const std::string path =
        Write("colours", "YUV4MPEG2 W3 H3 F25:1" + c.tags + "\n" + Frame(9, c.y, c.chroma, c.u, c.v));
    std::string error;
    auto r = zelmconv::Y4mReader::Open(path, error);
    ASSERT_NE(r, nullptr) << error;
    EXPECT_EQ(r->frame_count(), 1u);
    ASSERT_TRUE(r->Next(error)) << error;
    std::vector<uint32_t> pixels;
    r->ToPixels(pixels);
    ASSERT_EQ(pixels.size(), 9u);
    for (uint32_t p : pixels) EXPECT_EQ(p, c.pixel) << std::hex << c.tags;
  }
}

TEST(Y4mReader, RefusesWhatItCannotRead) {
  // In order: an unsupported layout with a complete frame, ten-bit samples, a missing width, a
  // good header with no frame after it, and a wrong signature. Open itself must refuse them,
  // before any call to Next.
  for (const std::string &bytes : {std::string("YUV4MPEG2 W3 H3 C422\n") + Frame(9, 0, 6, 0, 0),
                                   std::string("YUV4MPEG2 W3 H3 C420p10\n"), std::string("YUV4MPEG2 H3\n"),
                                   std::string("YUV4MPEG2 W3 H3\n"), std::string("YUV4MPEGX W3 H3\n")}) {
    std::string error;
    const std::string path = Write("refused", bytes);
    EXPECT_EQ(zelmconv::Y4mReader::Open(path, error), nullptr) << bytes;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file's path.
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
  }
}

}  // namespace
