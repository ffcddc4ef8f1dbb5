// Every video decoder kind against pictures whose pixels are known.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "orvutil/formats/avi/mini_avi.h"
#include "orvutil/formats/avi/avi_format.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "orvutil/formats/avi/jpeg_codec.h"
#include "support/media.h"

namespace orv::test {
namespace {

using avi::AviVideo;

// The odd width forces row padding in most depths: at 24 bits a row has 15 bytes and is stored in
// 16.
constexpr uint32_t kW = 5, kH = 3;
// Eight corners of the colour cube: exact in every bit depth.
constexpr uint32_t kCube[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A colour number that changes along the row. With 8 colours, pixel (1, 1) gets (1 + 2 + 1) % 8 =
// 4.
uint32_t IndexAt(uint32_t x, uint32_t y, uint32_t colours) { return (x + 2 * y + 1) % colours; }

// Rows of a bitmap, each value packed at the given bits and padded to 4 bytes.
std::vector<uint8_t> PackRows(uint32_t bits, bool top_down, const std::function<uint32_t(uint32_t, uint32_t)> &value) {
  // Rounds the row up to whole 32-bit words: 24 bits give (120 + 31) / 32 * 4 = 16 bytes, 1 bit
  // gives 4.
  const uint32_t pitch = (bits * kW + 31) / 32 * 4;
  std::vector<uint8_t> out(pitch * kH, 0);
  for (uint32_t row = 0; row < kH; ++row) {
    const uint32_t y = top_down ? row : kH - 1 - row;
    uint8_t *p = &out[row * pitch];
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t v = value(x, y);
      if (bits < 8) {
        // The leftmost pixel takes the high bits of its byte. At 4 bits, x = 0 shifts by 4 and x =
        // 1 by 0. The OR below relies on out starting as zeros.
        const uint32_t shift = 8 - bits - (x * bits) % 8;
        p[x * bits / 8] |= static_cast<uint8_t>(v << shift);
      } else {
        // Low byte first, so a 0xRRGGBB value is stored as blue, green, red.
        for (uint32_t b = 0; b < bits / 8; ++b) p[x * bits / 8 + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
  }
  return out;
}

class AviDecoders : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<AviVideo> OpenFrames(std::vector<uint8_t> format, std::vector<std::vector<uint8_t>> frames,
                                       const char *kind = "db", std::vector<bool> keys = {}) {
    std::vector<MiniChunk> chunks;
    // With no keys given each chunk is a key frame; otherwise keys needs an entry for each frame.
    for (size_t i = 0; i < frames.size(); ++i) chunks.push_back({0, kind, frames[i], keys.empty() || keys[i]});
    // The file and stream headers say 5 x 3 even when the format says 4 x 2 or 16 x 16. Those
    // tests address pixels by the format's size.
    const MiniAvi built = BuildAvi({{"vids", "DIB ", std::move(format)}}, chunks, MiniIndex::kRelative, kW, kH);
    // The name is fixed, so a second call in one test overwrites the file of the first.
    const std::string path = dir_ + "/v.avi";
    WriteBytes(path, built.bytes);
    std::string error;
    auto video = AviVideo::Open(path.c_str(), error);
    EXPECT_TRUE(video) << error;
    return video;
  }

  std::string dir_;
};

// One row of the bitmap table: raw gives the value stored in the file for a pixel, expected the
// 0xRRGGBB colour that must come out of the decoder.
struct BitmapCase {
  const char *name;
  uint16_t bits;
  uint32_t compression;
  bool top_down;
  std::vector<uint32_t> extra;  // palette or masks
  std::function<uint32_t(uint32_t, uint32_t)> raw;
  std::function<uint32_t(uint32_t, uint32_t)> expected;
};

// Keeps the top five bits of each channel: 0x00FFFF becomes 31 << 5 | 31 = 0x03FF.
uint32_t To555(uint32_t c) { return (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31); }
// Green keeps six bits here, so 0x00FF00 becomes 63 << 5 = 0x07E0.
uint32_t To565(uint32_t c) { return (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31); }

TEST_F(AviDecoders, UncompressedBitmapsOfEveryDepthAndDirection) {
  const std::vector<uint32_t> cube(std::begin(kCube), std::end(kCube));
  const std::vector<uint32_t> two{0x102030, 0xF0E0D0};
  const std::vector<uint32_t> mask565{0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> mask_rgb32{0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the low byte
  auto cube_at = [](uint32_t x, uint32_t y) { return kCube[IndexAt(x, y, 8)]; };
  // Several of these functions hold references to two and cube_at, so the table must not outlive
  // this test's locals.
  const std::vector<BitmapCase> cases = {
      {"1 bit", 1, avi::kBiRgb, false, two, [](uint32_t x, uint32_t y) { return IndexAt(x, y, 2); },
       [&](uint32_t x, uint32_t y) { return two[IndexAt(x, y, 2)]; }},
      {"4 bits", 4, avi::kBiRgb, false, cube, [](uint32_t x, uint32_t y) { return IndexAt(x, y, 8); }, cube_at},
      {"8 bits", 8, avi::kBiRgb, false, cube, [](uint32_t x, uint32_t y) { return IndexAt(x, y, 8); }, cube_at},
      {"8 bits top-down", 8, avi::kBiRgb, true, cube, [](uint32_t x, uint32_t y) { return IndexAt(x, y, 8); }, cube_at},
      {"16 bits 5-5-5", 16, avi::kBiRgb, false, {}, [&](uint32_t x, uint32_t y) { return To555(cube_at(x, y)); }, cube_at},
      {"16 bits 5-6-5", 16, avi::kBiBitfields, false, mask565,
       [&](uint32_t x, uint32_t y) { return To565(cube_at(x, y)); }, cube_at},
      {"24 bits", 24, avi::kBiRgb, false, {}, cube_at, cube_at},
      {"24 bits top-down", 24, avi::kBiRgb, true, {}, cube_at, cube_at},
      {"32 bits", 32, avi::kBiRgb, false, {}, [&](uint32_t x, uint32_t y) { return cube_at(x, y) | 0xAB000000u; },
       cube_at},
      {"32 bits masked", 32, avi::kBiBitfields, true, mask_rgb32,
       [&](uint32_t x, uint32_t y) {
         // Adds x to all three channels and y to blue without a carry: (1, 2) gives 0x133559. The
         // stored word swaps red and blue to 0x593513, so a decoder that ignored the masks would
         // fail.
         const uint32_t c = 0x123456 + x * 0x10101 + y;
         return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
       },
       [](uint32_t x, uint32_t y) { return 0x123456 + x * 0x10101 + y; }},
  };
  for (const BitmapCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A negative height in the header marks rows stored from the top down.
    const int32_t height = c.top_down ? -static_cast<int32_t>(kH) : static_cast<int32_t>(kH);
    auto video = OpenFrames(BitmapFormat(kW, height, c.bits, c.compression, c.extra), {PackRows(c.bits, c.top_down, c.raw)});
    ASSERT_TRUE(video);
    ASSERT_TRUE(video->ReadFrame(0));
    const avi::Picture &p = video->picture();
    EXPECT_EQ(p.source_bits, c.bits);
    for (uint32_t y = 0; y < kH; ++y) {
      // Whole words are compared, so the top byte must come out zero even in the 32-bit case,
      // which stores 0xAB there.
      for (uint32_t x = 0; x < kW; ++x) EXPECT_EQ(p.pixels[y * kW + x], c.expected(x, y)) << x << "," << y;
    }
    // Palette depths also keep the raw indices, one byte per pixel with no row padding. Element kW
    // + 1 is pixel (1, 1).
    if (c.bits <= 8) {
      EXPECT_EQ(p.indices[kW + 1], c.raw(1, 1));
    }
  }
}

TEST_F(AviDecoders, SixteenBitChannelsScaleToFullRange) {
  // 5-bit 16 and 6-bit 33 land where bit replication puts them.
  const std::vector<uint32_t> mask565{0xF800, 0x07E0, 0x001F};
  auto video = OpenFrames(BitmapFormat(kW, kH, 16, avi::kBiBitfields, mask565),
                          {PackRows(16, false, [](uint32_t, uint32_t) { return 16u << 11 | 33u << 5 | 1u; })});
  ASSERT_TRUE(video && video->ReadFrame(0));
  // Replication repeats the high bits below the value: 16 << 3 | 16 >> 2 = 132, 33 << 2 | 33 >> 4
  // = 134, and 1 << 3 | 1 >> 2 = 8.
  EXPECT_EQ(video->picture().pixels[0], (132u << 16) | (134u << 8) | 8u);
}

// In both streams a non-zero first byte is a run length. After a zero, 0 ends the line, 1 ends the
// picture, 2 moves by the next two bytes, and 3 or more counts literal pixels. The literal 2 3 4
// has an odd length, so a zero byte pads it before the run 1, 5.
TEST_F(AviDecoders, Rle8KeyAndDeltaFramesAndJumps) {
  // 4 x 2. Key: bottom row a run of 1s; top row literal 2 3 4 and a run of one 5.
  const std::vector<uint8_t> key = {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 1, 5, 0, 1};
  // Delta: move to (2, top row) and set 7.
  const std::vector<uint8_t> delta = {0, 2, 2, 1, 1, 7, 0, 1};
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  auto video = OpenFrames(BitmapFormat(4, 2, 8, avi::kBiRle8, palette), {key, delta, key, delta}, "dc",
                          {true, false, true, false});
  ASSERT_TRUE(video);
  // Taken once, before any frame is read. The row helper then sees whatever the latest ReadFrame
  // left in the picture.
  const auto &p = video->picture();
  auto row = [&](uint32_t y) { return std::vector<uint8_t>(p.indices.begin() + y * 4, p.indices.begin() + y * 4 + 4); };
  ASSERT_TRUE(video->ReadFrame(1));  // decodes the key frame first
  EXPECT_EQ(row(0), (std::vector<uint8_t>{2, 3, 7, 5}));
  EXPECT_EQ(row(1), (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(p.pixels[2], 0x070707u);
  // Going back must decode the key frame again, or the 7 set by the delta would remain in the top
  // row.
  ASSERT_TRUE(video->ReadFrame(0));
  EXPECT_EQ(row(0), (std::vector<uint8_t>{2, 3, 4, 5}));
  // The delta sets just one pixel, so the 2, 3 and 5 around it can come only from a key frame
  // decoded underneath.
  ASSERT_TRUE(video->ReadFrame(3));
  EXPECT_EQ(row(0), (std::vector<uint8_t>{2, 3, 7, 5}));
}

// The literal's three nibbles fill 0x34 and the high half of 0x50. Those two bytes are already an
// even count, so no padding byte follows. The run 2, 0x67 then takes 6 from the high nibble and 7
// from the low one.
TEST_F(AviDecoders, Rle4RunsAndLiterals) {
  // 5 x 1: a literal 3 4 5 (two bytes), then a run alternating 6 and 7.
  const std::vector<uint8_t> frame = {0, 3, 0x34, 0x50, 2, 0x67, 0, 1};
  std::vector<uint32_t> palette(16);
  for (uint32_t i = 0; i < 16; ++i) palette[i] = i;
  std::vector<uint8_t> format = BitmapFormat(5, 1, 4, avi::kBiRle4, palette);
  std::vector<MiniChunk> chunks{{0, "dc", frame}};
  // Built by hand because OpenFrames would write the handler \"DIB \" and a size of 5 x 3.
  const MiniAvi built = BuildAvi({{"vids", "RLE ", format}}, chunks, MiniIndex::kRelative, 5, 1);
  WriteBytes(dir_ + "/r.avi", built.bytes);
  std::string error;
  auto video = AviVideo::Open((dir_ + "/r.avi").c_str(), error);
  ASSERT_TRUE(video && video->ReadFrame(0)) << error;
  EXPECT_EQ(video->picture().indices, (std::vector<uint8_t>{3, 4, 5, 6, 7}));
}

TEST_F(AviDecoders, RleCodesLeavingThePictureAreClipped) {
  // Runs past the row end, a move far outside, a literal cut short by the chunk end.
  const std::vector<uint8_t> frame = {255, 9, 0, 2, 200, 200, 0, 9, 1};
  std::vector<uint32_t> palette(256, 0);
  auto video = OpenFrames(BitmapFormat(4, 2, 8, avi::kBiRle8, palette), {frame}, "dc");
  ASSERT_TRUE(video);
  // The result is left unchecked: the test asks that the call returns and that pixels decoded
  // before the broken codes are kept.
  video->ReadFrame(0);
  // With a width of 4, index 4 is the first pixel of the lower line, where a bottom-up picture
  // starts.
  EXPECT_EQ(video->picture().indices[4], 9);  // the bottom row got the run
}

TEST_F(AviDecoders, MotionJpegFieldPairsAreWovenLineByLine) {
  // Two 16 x 8 fields of flat colours make one 16 x 16 frame: the first field's lines
  // on even rows, the second's on odd rows.
  formats::JpegEncoder encoder;
  // Both JPEG images go into one chunk, back to back with nothing between them.
  std::vector<uint8_t> chunk;
  for (uint32_t colour : {0x204060u, 0xC0A080u}) {
    const std::vector<uint32_t> field(16 * 8, colour);
    const auto jpeg = encoder.Encode(field.data(), 16, 8, 100);
    chunk.insert(chunk.end(), jpeg.begin(), jpeg.end());
  }
  // The format says 16 lines while each JPEG has 8, which is what makes the chunk a pair of
  // fields.
  auto video = OpenFrames(BitmapFormat(16, 16, 24, avi::kCodecMjpeg), {chunk}, "dc");
  ASSERT_TRUE(video && video->ReadFrame(0));
  // JPEG is lossy, so each channel may be off by up to 2.
  auto near = [](uint32_t a, uint32_t b) {
    for (int c = 0; c < 24; c += 8) {
      if (std::abs(static_cast<int>(a >> c & 0xFF) - static_cast<int>(b >> c & 0xFF)) > 2) return false;
    }
    return true;
  };
  // The fields are flat, so one column is enough. Their channels differ by far more than 2, so
  // swapped or stacked fields would fail.
  for (uint32_t y = 0; y < 16; ++y) {
    EXPECT_TRUE(near(video->picture().pixels[y * 16 + 5], y % 2 ? 0xC0A080u : 0x204060u)) << y;
  }
}

TEST_F(AviDecoders, EmptyChunkRepeatsTheFrameBefore) {
  auto video = OpenFrames(BitmapFormat(kW, kH, 24, avi::kBiRgb),
                          {PackRows(24, false, [](uint32_t x, uint32_t) { return kCube[x]; }), {}});
  ASSERT_TRUE(video && video->ReadFrame(0) && video->ReadFrame(1));
  // Pixel 2 is 0x00FF00, so a picture cleared to black by the empty chunk would not pass.
  EXPECT_EQ(video->picture().pixels[2], kCube[2]);
}

TEST_F(AviDecoders, MotionJpegChunkThatIsNotJpegFailsCleanly) {
  auto video = OpenFrames(BitmapFormat(kW, kH, 24, avi::kCodecMjpeg), {std::vector<uint8_t>(64, 0x41)}, "dc");
  ASSERT_TRUE(video);
  EXPECT_FALSE(video->ReadFrame(0));
  EXPECT_FALSE(video->ReadFrame(1));  // no such frame
}

}  // namespace
}  // namespace orv::test
