// Our own BMP, TGA and PCX codecs against pictures written by the test-side writers.
#include <gtest/gtest.h>

#include <random>

#include "orvutil/formats/stills/still_image.h"
#include "still_writers.h"

namespace orv::stills {
namespace {

using test::Picture;

// The decoded picture must equal the reference: indices and palette for indexed
// pictures, blue-green-red(-alpha) for true colour.
void ExpectSame(const StillImage &image, const Picture &ref, uint32_t palette_entries,
                bool widen5 = false) {
  // A failed ASSERT here returns only from ExpectSame, so the calling test goes on with its next
  // case. Checking the sizes first keeps the pixel loops inside both buffers.
  ASSERT_EQ(image.width, ref.width);
  ASSERT_EQ(image.height, ref.height);
  const uint32_t bytes = image.layout == PixelLayout::kIndex8 ? 1 : image.layout == PixelLayout::kBgr24 ? 3 : 4;
  // Rows must be packed without padding: a 37 pixel wide kBgr24 picture needs a pitch of 111, even
  // though its BMP rows take 112 bytes.
  ASSERT_EQ(image.pitch, ref.width * bytes);
  for (uint32_t y = 0; y < ref.height; ++y)
    for (uint32_t x = 0; x < ref.width; ++x)
      for (uint32_t c = 0; c < std::min(bytes, ref.channels); ++c) {
        // The reference is indexed by its own channel count and the decoded picture by its pitch,
        // since the two may differ. The inner loop stops at the smaller count, so a fourth byte
        // without a counterpart in the reference is not compared.
        const uint8_t want = ref.pixels[(static_cast<size_t>(y) * ref.width + x) * ref.channels + c];
        // A 5-5-5 file has lost the low three bits of each channel, so the reference value goes
        // through the same loss before the comparison.
        ASSERT_EQ(image.pixels[static_cast<size_t>(y) * image.pitch + x * bytes + c],
                  widen5 ? test::Widen5(want) : want)
            << "at " << x << "," << y << " channel " << c;
      }
  // Zero means there is no reference palette to compare. True colour passes it, and so do grey TGA
  // and 1-bit PCX, whose palettes do not come from the reference picture.
  if (palette_entries) {
    ASSERT_EQ(image.palette_entries, palette_entries);
    for (uint32_t i = 0; i < palette_entries * 3; ++i) ASSERT_EQ(image.palette[i], ref.palette[i]) << i;
  }
}

struct BmpCase {
  uint32_t bits;
  bool rle, top_down;
};

// Each case writes a reference picture, decodes it and compares the two. The trace names the case,
// because all of them share the same assertion lines.
TEST(BmpReader, EveryDepthAndOrderMatchesTheWrittenPicture) {
  for (const BmpCase c : {BmpCase{1, false, false}, {4, false, false}, {4, false, true}, {8, false, false},
                          {8, false, true}, {4, true, false}, {8, true, false}, {16, false, false},
                          {24, false, false}, {24, false, true}, {32, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits rle " << c.rle << " top-down " << c.top_down);
    // A width of 37 leaves rows that do not end on a boundary. At 1 bit a row fills four bytes and
    // five bits of a fifth and is padded to 8, and at 4 bits its 19 bytes are padded to 20, so a
    // wrong row stride shows up as shifted pixels.
    const Picture ref = c.bits <= 8 ? test::IndexedPicture(37, 23, 1u << c.bits)
                                    : test::TrueColourPicture(37, 23, c.bits == 32 ? 4 : 3);
    StillImage image;
    std::string error;
    ASSERT_TRUE(DecodeStill(test::WriteBmp(ref, c.bits, c.rle, c.top_down), StillKind::kBmp, image, error))
        << error;
    // The reported depth is the file's, not the decoded layout's: a 16-bit file reports 16
    // although its pixels arrive as kBgr24.
    EXPECT_EQ(image.bits, c.bits);
    EXPECT_EQ(image.layout, c.bits <= 8    ? PixelLayout::kIndex8
                            : c.bits == 32 ? PixelLayout::kBgra32
                                           : PixelLayout::kBgr24);
    ExpectSame(image, ref, c.bits <= 8 ? 1u << c.bits : 0, c.bits == 16);
  }
}

TEST(BmpReader, RefusesPicturesWiderOrTallerThan4096) {
  // This is one column past the limit and a single row high. The file is complete, so the refusal
  // must come from the size and not from missing data.
  Picture ref = test::IndexedPicture(4097, 1, 2);
  std::vector<uint8_t> file = test::WriteBmp(ref, 8, false, false);
  StillImage image;
  std::string error;
  EXPECT_FALSE(DecodeStill(file, StillKind::kBmp, image, error));
  EXPECT_EQ(error, "The picture is too large.");
}

// The origin values combine two bits: 0x20 stores the top row first and 0x10 stores each row from
// right to left. Whatever the file's order, the decoded picture must come out top-down and left to
// right.
TEST(TgaReader, EveryTypeAndOriginMatchesTheWrittenPicture) {
  struct Case {
    uint32_t type, bits;
    bool rle;
    uint8_t origin;
  };
  for (const Case c : {Case{1, 8, false, 0}, {1, 8, true, 0x20}, {2, 24, false, 0}, {2, 24, true, 0x20},
                       {2, 32, false, 0x10}, {2, 32, true, 0x30}, {2, 16, false, 0}, {3, 8, false, 0x20},
                       {3, 8, true, 0x10}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " bits " << c.bits << " rle " << c.rle
                                    << " origin " << int{c.origin});
    // Grey pictures (type 3) use the indexed reference too: the index written for a pixel is its
    // grey level, and the reader is expected to return it unchanged as kIndex8.
    const Picture ref = c.type == 2 ? test::TrueColourPicture(29, 17, c.bits == 32 ? 4 : 3)
                                    : test::IndexedPicture(29, 17, 256);
    StillImage image;
    std::string error;
    ASSERT_TRUE(DecodeStill(test::WriteTga(ref, c.type, c.bits, c.rle, c.origin), StillKind::kTga, image, error))
        << error;
    EXPECT_EQ(image.bits, c.bits);
    EXPECT_EQ(image.has_alpha, c.bits == 32);
    ExpectSame(image, ref, c.type == 1 ? 256 : 0, c.bits == 16);
    // A grey file carries no colour map, so the reader has to supply a ramp. Entry 200 starts at
    // byte 600, and its red value must be 200.
    if (c.type == 3) {
      EXPECT_EQ(image.palette[200 * 3], 200);
    }
  }
}

TEST(PcxReader, EveryDepthMatchesTheWrittenPicture) {
  for (const uint32_t bits : {1u, 4u, 8u, 24u}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    // The odd width of 41 forces padding: 8-bit lines and each 24-bit plane take 42 bytes, so the
    // reader has to drop the last byte of each line.
    const Picture ref = bits == 24 ? test::TrueColourPicture(41, 19, 3) : test::IndexedPicture(41, 19, 1u << bits);
    StillImage image;
    std::string error;
    ASSERT_TRUE(DecodeStill(test::WritePcx(ref, bits), StillKind::kPcx, image, error)) << error;
    EXPECT_EQ(image.bits, bits);
    ExpectSame(image, ref, bits == 4 || bits == 8 ? 1u << bits : 0);
    // Two-colour pictures get fixed colours. Byte 3 is the red of entry 1 and must be 255, while
    // the palette written into the header holds 5 there.
    if (bits == 1) {
      EXPECT_EQ(image.palette[3], 255);
    }
  }
}

// Damaged files: every cut short of the pixel data is refused, and no cut or flipped
// bit may crash or read outside the file (the sanitizer build checks the latter).
TEST(OwnStillReaders, TruncatedAndFlippedFilesFailCleanly) {
  const Picture indexed = test::IndexedPicture(33, 21, 256);
  const Picture colour = test::TrueColourPicture(33, 21, 3);
  struct Case {
    StillKind kind;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {{StillKind::kBmp, test::WriteBmp(indexed, 8, false, false)},
                        {StillKind::kBmp, test::WriteBmp(indexed, 8, true, false)},
                        {StillKind::kBmp, test::WriteBmp(indexed, 4, true, false)},
                        {StillKind::kTga, test::WriteTga(colour, 2, 24, true, 0)},
                        {StillKind::kTga, test::WriteTga(indexed, 1, 8, false, 0)},
                        {StillKind::kPcx, test::WritePcx(colour, 24)},
                        {StillKind::kPcx, test::WritePcx(indexed, 8)}};
  // The fixed seed and the use of raw engine output damage the same bits in each run, so a failure
  // can be repeated.
  std::mt19937 random(20);
  for (const Case &c : cases) {
    StillImage image;
    std::string error;
    // 769 is the marker byte plus the 768 palette bytes that WritePcx appends to an 8-bit file. A
    // cut inside that tail would leave the pixel data complete, so the cuts stay before it.
    const size_t keep = c.kind == StillKind::kPcx && indexed.channels == 1 ? 769 : 0;
    // The step grows with the position: each length up to 16 is tried, then every second one, then
    // wider steps, which covers headers closely and keeps long files quick. The 4 spares the end
    // of an RLE BMP, where the last end-of-line and end-of-bitmap markers follow the pixels.
    for (size_t cut = 0; cut + keep + 4 < c.file.size(); cut += 1 + cut / 16) {
      const std::vector<uint8_t> part(c.file.begin(), c.file.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_FALSE(DecodeStill(part, c.kind, image, error)) << "cut at " << cut;
      EXPECT_FALSE(error.empty());
    }
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<uint8_t> bad = c.file;
      // Three flips may hit the same bit, but an odd number cannot cancel out completely, so the
      // file differs from the good one in at least one bit.
      for (int flips = 0; flips < 3; ++flips)
        bad[random() % bad.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      // Either result is allowed, since a flip in pixel data still leaves a readable file. If
      // decoding succeeds, the buffer must match the reported size even when the flip changed the
      // width or height.
      if (DecodeStill(bad, c.kind, image, error)) {
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.pitch) * image.height);
      }
    }
  }
}

// The only packet, 0xFF, repeats one pixel 128 times, while the header asks for 268435456 pixels,
// about 805 MB at 24 bits.
TEST(OwnStillReaders, ASmallFileCannotClaimAHugePicture) {
  // A 16384 x 16384 RLE Targa in a few dozen bytes.
  std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 24, 0, 0xFF, 1, 2, 3};
  StillImage image;
  std::string error;
  EXPECT_FALSE(DecodeStill(tga, StillKind::kTga, image, error));
  // The refusal must also leave no pixel buffer behind.
  EXPECT_TRUE(image.pixels.empty());
}

TEST(DetectStill, ContentFirstThenTheExtension) {
  struct Case {
    std::vector<uint8_t> head;
    const char *name;
    std::optional<StillKind> kind;
  };
  // The written BMP named x.tga shows that a known signature beats the extension. The bytes 0, 0,
  // 2, 0 are not taken as a signature: they count as TGA only with that extension, in upper case
  // here, and give no kind under .dat.
  const Case cases[] = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "a.bmp", StillKind::kPng},
      {{0xFF, 0xD8, 0xFF, 0xE0}, "a", StillKind::kJpeg},
      {{'G', 'I', 'F', '8', '9', 'a'}, "a.gif", StillKind::kGif},
      {{'I', 'I', '*', 0}, "a.tif", StillKind::kTiff},
      {{'M', 'M', 0, '*'}, "a.tif", StillKind::kTiff},
      {test::WriteBmp(test::IndexedPicture(2, 2, 2), 1, false, false), "x.tga", StillKind::kBmp},
      {test::WritePcx(test::IndexedPicture(2, 2, 2), 8), "x", StillKind::kPcx},
      {{0, 0, 2, 0}, "picture.TGA", StillKind::kTga},
      {{0, 0, 2, 0}, "picture.dat", std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(DetectStill(c.head, c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace orv::stills
