// The library-backed readers against pictures written by the same libraries' writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "orvutil/formats/stills/still_image.h"
#include "support/media.h"

namespace orv::stills {
namespace {

// Gives each channel its own level and wraps at 256: x 47, y 39, c 2 makes 425, stored as 169.
// Tests recompute it to know what a decoded pixel should be.
uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) { return static_cast<uint8_t>(x * 4 + y * 3 + c * 60); }

// Channels are interleaved and rows packed without padding. Channel 0 is whatever the chosen pixel
// format stores first, so it is blue for BGR and red for RGB.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height, uint32_t channels) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < channels; ++c) pixels[(y * width + x) * channels + c] = Sample(x, y, c);
  return pixels;
}

// Adds the reader's message to the test output on failure. Callers still wrap it in ASSERT_TRUE,
// because an EXPECT here does not stop them from going on to look at an image that was not filled.
bool Decode(const std::vector<uint8_t> &file, StillKind kind, StillImage &image) {
  std::string error;
  const bool ok = DecodeStill(file, kind, image, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

std::vector<uint8_t> WritePng(uint32_t width, uint32_t height, png_uint_32 format, const void *pixels,
                              const void *colormap = nullptr, uint32_t colours = 0) {
  // libpng's simplified interface needs the structure zeroed and its version set before use.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colours;
  png_alloc_size_t size = 0;
  // With no buffer the call only works out the size; the second call writes into a vector of that
  // size and reports the bytes used. A row stride of 0 means packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
  out.resize(size);
  return out;
}

TEST(PngReader, ColourTypesAndDepths) {
  const uint32_t w = 31, h = 13;
  struct Case {
    png_uint_32 format;
    uint32_t channels, bits;
    PixelLayout layout;
  };
  for (const Case c : {Case{PNG_FORMAT_BGR, 3, 24, PixelLayout::kBgr24}, {PNG_FORMAT_BGRA, 4, 32, PixelLayout::kBgra32},
                       {PNG_FORMAT_GRAY, 1, 8, PixelLayout::kIndex8}}) {
    const std::vector<uint8_t> pixels = Picture(w, h, c.channels);
    StillImage image;
    ASSERT_TRUE(Decode(WritePng(w, h, c.format, pixels.data()), StillKind::kPng, image));
    EXPECT_EQ(image.bits, c.bits);
    EXPECT_EQ(image.layout, c.layout);
    // Comparing whole vectors also checks the layout: rows top down, the same channel order, and
    // no padding after the 93 bytes of a 31-pixel BGR row.
    EXPECT_EQ(image.pixels, pixels);
  }
  // 16-bit grey: samples v * 257 come back as v.
  std::vector<uint16_t> deep(w * h);
  std::vector<uint8_t> want(w * h);
  // 403 pixels in steps of 7 pass through all 256 byte values, since 7 and 256 share no factor.
  // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212.
  for (size_t i = 0; i < deep.size(); ++i) want[i] = static_cast<uint8_t>(i * 7), deep[i] = static_cast<uint16_t>(want[i] * 257);
  StillImage image;
  ASSERT_TRUE(Decode(WritePng(w, h, PNG_FORMAT_LINEAR_Y, deep.data()), StillKind::kPng, image));
  EXPECT_EQ(image.bits, 16u);
  EXPECT_EQ(image.pixels, want);
}

TEST(PngReader, PaletteIndicesAndTransparencyAreKept) {
  const uint32_t w = 19, h = 11;
  // The three palette sizes lead to 1, 4 and 8 bits per pixel in the file. Decoded pixels take one
  // byte each in all three cases, which is why they can be indexed directly below.
  for (const uint32_t colours : {2u, 16u, 200u}) {
    std::vector<uint8_t> map(colours * 4), indices(w * h);
    // Green equals the entry number, so no two entries share a colour and a wrong index shows up
    // as a wrong colour. Entry 1 alone is fully transparent.
    for (uint32_t i = 0; i < colours; ++i)
      map[i * 4] = static_cast<uint8_t>(i * 3), map[i * 4 + 1] = static_cast<uint8_t>(i),
      map[i * 4 + 2] = static_cast<uint8_t>(255 - i), map[i * 4 + 3] = i == 1 ? 0 : 255;
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i * 5) % colours);
    StillImage image;
    ASSERT_TRUE(Decode(WritePng(w, h, PNG_FORMAT_RGBA_COLORMAP, indices.data(), map.data(), colours),
                       StillKind::kPng, image));
    EXPECT_EQ(image.layout, PixelLayout::kIndex8);
    EXPECT_EQ(image.bits, colours <= 2 ? 1u : colours <= 16 ? 4u : 8u);
    EXPECT_TRUE(image.has_alpha);
    EXPECT_EQ(image.palette_alpha[1], 0);
    EXPECT_EQ(image.palette_alpha[0], 255);
    // Indices may be renumbered by the writer; the colours they stand for may not.
    for (size_t i = 0; i < indices.size(); ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(image.palette[image.pixels[i] * 3 + c], map[indices[i] * 4 + c]) << i;
  }
}

std::vector<uint8_t> WriteJpeg(int width, int height, int format, int subsampling, int flags) {
  const int channels = tjPixelSize[format];
  const std::vector<uint8_t> pixels = Picture(width, height, channels);
  tjhandle tj = tjInitCompress();
  // A null pointer makes TurboJPEG allocate the output itself, so it has to be copied out and then
  // released with tjFree.
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(tj, pixels.data(), width, 0, height, format, &jpeg, &size, subsampling, 95, flags), 0);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

TEST(JpegReader, BaselineProgressiveAndGreyWithinTheCodecsError) {
  struct Case {
    int format, subsampling, flags;
  };
  for (const Case c : {Case{TJPF_BGR, TJSAMP_420, 0}, {TJPF_BGR, TJSAMP_444, TJFLAG_PROGRESSIVE},
                       {TJPF_GRAY, TJSAMP_GRAY, 0}}) {
    StillImage image;
    ASSERT_TRUE(Decode(WriteJpeg(48, 40, c.format, c.subsampling, c.flags), StillKind::kJpeg, image));
    const uint32_t channels = c.format == TJPF_GRAY ? 1 : 3;
    EXPECT_EQ(image.bits, channels * 8);
    const std::vector<uint8_t> want = Picture(48, 40, channels);
    ASSERT_EQ(image.pixels.size(), want.size());
    uint64_t total = 0;
    // Sums the distance over every sample and judges the mean, because lossy coding moves single
    // samples by varying amounts. The bytes are promoted to int before the subtraction, so the
    // difference can go negative.
    for (size_t i = 0; i < want.size(); ++i) total += std::abs(image.pixels[i] - want[i]);
    // The test picture wraps around sharply, so the error is larger than on a photo;
    // swapped channels or rows would be far off (channels differ by 60 levels).
    EXPECT_LT(total / want.size(), 12u);
  }
}

TEST(JpegReader, CmykIsRefusedClearly) {
  StillImage image;
  std::string error;
  // Calls DecodeStill directly, as the Decode helper would record the expected refusal as a
  // failure.
  EXPECT_FALSE(DecodeStill(WriteJpeg(16, 16, TJPF_CMYK, TJSAMP_444, 0), StillKind::kJpeg, image, error));
  EXPECT_EQ(error, "CMYK JPEG pictures are not supported.");
}

// The empty braces are the end-of-stream iterator, so this reads up to the end. A file that can't
// be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TiffCase {
  uint16_t compression;
  bool tiled, palette;
  uint16_t bits;
};

// TIFFOpen works on a path, so the picture goes through a file in a temporary directory of its
// own, which is removed before returning.
std::vector<uint8_t> WriteTiff(const TiffCase &c, uint32_t w, uint32_t h) {
  const std::string path = test::TempDir() + "/p.tif";
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  const uint16_t samples = c.palette ? 1 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  // Holds the red, green and blue tables one after another, 256 entries each. TIFF colour maps are
  // 16-bit, hence the 257: entry 255 of the red table is 65535.
  std::vector<uint16_t> map(3 * 256);
  if (c.palette) {
    for (int i = 0; i < 256; ++i)
      map[i] = static_cast<uint16_t>(i * 257), map[256 + i] = static_cast<uint16_t>((255 - i) * 257),
      map[512 + i] = static_cast<uint16_t>((i / 2) * 257);
    // libtiff takes 2^bits entries from each pointer, so the bits per sample have to be set before
    // this; 8 bits match the 256 entries here.
    TIFFSetField(tif, TIFFTAG_COLORMAP, &map[0], &map[256], &map[512]);
  }
  // Each sample is Sample() of its 8-bit form; 16-bit samples are v * 257.
  const uint32_t bytes = samples * c.bits / 8;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * bytes);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t s = 0; s < samples; ++s) {
        const uint8_t v = Sample(x, y, s);
        uint8_t *d = &rows[(static_cast<size_t>(y) * w + x) * bytes + s * c.bits / 8];
        // Both bytes of a 16-bit sample are v, so the value is v * 257 whichever byte order the
        // file uses.
        d[0] = v;
        if (c.bits == 16) d[1] = v;
      }
  if (c.tiled) {
    // TIFF tile sides must be multiples of 16.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * bytes);
    // Covers the picture with whole tiles: 37 by 21 takes columns at 0, 16 and 32 and rows at 0
    // and 16, six tiles in all. The last column holds only 5 picture pixels across.
    for (uint32_t ty = 0; ty < h; ty += 16)
      for (uint32_t tx = 0; tx < w; tx += 16) {
        // The buffer is reused, so without this an edge tile would carry pixels of the tile before
        // it outside the picture.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = 0; y < 16 && ty + y < h; ++y)
          for (uint32_t x = 0; x < 16 && tx + x < w; ++x)
            std::copy_n(&rows[((ty + y) * w + tx + x) * bytes], bytes, &tile[(y * 16 + x) * bytes]);
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
  } else {
    // Four rows to a strip splits a 21-row picture into six strips, the last with a single row, so
    // the reader has to handle several strips and a short one.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(tif, &rows[y * w * bytes], y, 0);
  }
  // Closing writes out what is still pending, including the directory, so it must come before the
  // file is read back.
  TIFFClose(tif);
  std::vector<uint8_t> file = ReadFile(path);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  return file;
}

TEST(TiffReader, CompressionsLayoutsPaletteAndDeepSamples) {
  const uint32_t w = 37, h = 21;
  for (const TiffCase c : {TiffCase{COMPRESSION_NONE, false, false, 8}, {COMPRESSION_LZW, false, false, 8},
                           {COMPRESSION_ADOBE_DEFLATE, true, false, 8}, {COMPRESSION_PACKBITS, true, false, 8},
                           {COMPRESSION_LZW, false, true, 8}, {COMPRESSION_NONE, false, false, 16},
                           {COMPRESSION_ADOBE_DEFLATE, true, false, 16}}) {
    SCOPED_TRACE(testing::Message() << "compression " << c.compression << " tiled " << c.tiled
                                    << " palette " << c.palette << " bits " << c.bits);
    StillImage image;
    ASSERT_TRUE(Decode(WriteTiff(c, w, h), StillKind::kTiff, image));
    EXPECT_EQ(image.compression, c.compression);
    // Reports the depth in the file, so 48 for 16-bit RGB, although the pixels checked below are
    // already down to one byte per channel.
    EXPECT_EQ(image.bits, (c.palette ? 1u : 3u) * c.bits);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // Rows are found through the pitch, so padding at their ends is allowed here.
        const uint8_t *p = &image.pixels[y * image.pitch + x * (c.palette ? 1 : 3)];
        if (c.palette) {
          ASSERT_EQ(*p, Sample(x, y, 0));
          ASSERT_EQ(image.palette[*p * 3 + 1], 255 - *p);
        } else {
          // The file stores red first and the decoded pixel blue first, so sample s is found at 2
          // - s.
          for (uint32_t s = 0; s < 3; ++s) ASSERT_EQ(p[2 - s], Sample(x, y, s)) << x << "," << y;
        }
      }
  }
}

// giflib hands back the pointer given to EGifOpen in UserData, so that vector has to outlive the
// encoder. Returning the full size tells giflib that the write succeeded.
int GifWrite(GifFileType *gif, const GifByteType *data, int size) {
  auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// A two-frame GIF: the first frame at (3, 2) on a larger screen, the second elsewhere.
std::vector<uint8_t> WriteGif(bool interlaced, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType *gif = EGifOpen(&out, GifWrite, &error);
  std::vector<GifColorType> colours(64);
  for (int i = 0; i < 64; ++i) colours[i] = {static_cast<GifByteType>(i * 4), static_cast<GifByteType>(i), 7};
  ColorMapObject *map = GifMakeMapObject(64, colours.data());
  // The screen is 5 wider and 4 taller than a frame, which leaves a border for the background,
  // colour 9. The 6 is the colour resolution in bits, matching the 64 entries.
  EGifPutScreenDesc(gif, static_cast<int>(w) + 5, static_cast<int>(h) + 4, 6, 9, map);
  std::vector<GifPixelType> line(w);
  auto frame = [&](int left, int top, int shift) {
    EGifPutImageDesc(gif, left, top, static_cast<int>(w), static_cast<int>(h), interlaced, nullptr);
    // Interlaced rows must be handed over in the order the file stores them, in four passes. For
    // 19 rows the passes take 0, 8, 16, then 4, 12, then 2, 6, 10, 14, 18, then the nine odd rows.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
      for (uint32_t y = interlaced ? kStart[pass] : 0; y < h; y += interlaced ? kStep[pass] : 1) {
        for (uint32_t x = 0; x < w; ++x) line[x] = static_cast<GifPixelType>((Sample(x, y, 0) + shift) % 64);
        EGifPutLine(gif, line.data(), static_cast<int>(w));
      }
  };
  frame(3, 2, 0);
  // The shift gives this frame other colours, so drawing it by mistake is noticed: it would put 17
  // in the top left corner, where the test expects the background's 9.
  frame(0, 0, 17);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(GifReader, TheFirstFrameOnItsScreen) {
  const uint32_t w = 23, h = 19;
  for (const bool interlaced : {false, true}) {
    StillImage image;
    ASSERT_TRUE(Decode(WriteGif(interlaced, w, h), StillKind::kGif, image));
    EXPECT_EQ(image.width, w + 5);
    EXPECT_EQ(image.height, h + 4);
    EXPECT_EQ(image.bits, 6u);
    EXPECT_EQ(image.palette_entries, 64u);
    EXPECT_EQ(image.palette[10 * 3], 40);
    EXPECT_EQ(image.pixels[0], 9) << "background";
    // The first frame sits at (3, 2), so its pixel (x, y) is 3 columns and 2 rows further on. The
    // result must be in normal row order for the interlaced file too.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(image.pixels[(y + 2) * image.pitch + x + 3], Sample(x, y, 0) % 64);
  }
}

TEST(LibraryStillReaders, CutAndFlippedFilesFailCleanly) {
  const std::vector<uint8_t> colour = Picture(32, 24, 3);
  struct Case {
    StillKind kind;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {{StillKind::kPng, WritePng(32, 24, PNG_FORMAT_BGR, colour.data())},
                        {StillKind::kJpeg, WriteJpeg(32, 24, TJPF_BGR, TJSAMP_420, TJFLAG_PROGRESSIVE)},
                        {StillKind::kTiff, WriteTiff({COMPRESSION_LZW, false, false, 8}, 32, 24)},
                        {StillKind::kGif, WriteGif(true, 32, 24)}};
  for (const Case &c : cases) {
    StillImage image;
    std::string error;
    // The cuts leave nothing, part of a signature or header, a third and a half of the file. Each
    // must be refused with a message, not returned as a partly filled picture.
    for (const size_t cut : {size_t{0}, size_t{5}, c.file.size() / 3, c.file.size() / 2}) {
      const std::vector<uint8_t> part(c.file.begin(), c.file.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_FALSE(DecodeStill(part, c.kind, image, error)) << static_cast<int>(c.kind) << " cut at " << cut;
      EXPECT_FALSE(error.empty());
    }
    // A fixed seed, restarted for each format, keeps the damage the same on every run, so a
    // failing trial can be repeated.
    uint32_t seed = 7;
    for (int trial = 0; trial < 100; ++trial) {
      std::vector<uint8_t> bad = c.file;
      seed = seed * 1103515245 + 12345;
      // Flips one bit of a fresh copy. The position comes from the higher bits of the seed because
      // the low ones repeat quickly: seed % 8 has a cycle of only 8. The first seed is 3429651764,
      // which picks bit 4 of byte 13397077 modulo the file size.
      bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(1u << (seed % 8));
      // A flipped bit may well leave a readable file, so either outcome is accepted. If decoding
      // succeeds, the buffer must match the stated pitch and height; the cast keeps that product
      // from wrapping at 32 bits.
      if (DecodeStill(bad, c.kind, image, error)) {
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.pitch) * image.height);
      }
    }
  }
}

}  // namespace
}  // namespace orv::stills
