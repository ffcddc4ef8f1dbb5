// Still-picture output: names, refusals, summaries, and every format read back by its
// own library (libpng, libjpeg-turbo, libtiff, giflib) or, for BMP, TGA and PCX, by
// the kit's readers.
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "orvutil/formats/stills/still_image.h"
#include "orvutil/output/ogfile_frames.h"
#include "support/media.h"

namespace orv::output::testing {

// Shared with the movie tests through the frames header, so both test files must be linked
// together. A file that cannot be opened gives an empty vector, not an error; the stream buffer
// iterators keep whitespace bytes that formatted reading would skip.
std::vector<uint8_t> ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

namespace fs = std::filesystem;
using Bgr = std::array<uint8_t, 3>;

constexpr uint32_t kIndexed = 1;  // colour argument: 8-bit frames
constexpr uint32_t kTrueColour = 0;

// What every reader below returns, with rows packed at exactly `width` pixels. A failed read
// leaves the size at 0 by 0, which ExpectSame then reports as a wrong width, so the readers need
// no error result of their own.
struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<Bgr> pixels;
  std::vector<uint8_t> indices;  // when the file keeps palette indices
  Bgr At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

Decoded ReadPng(const std::string &name) {
  png_image image{};
  // libpng's simplified interface rejects an image whose version is not set before the first call.
  image.version = PNG_IMAGE_VERSION;
  Decoded out;
  if (!png_image_begin_read_from_file(&image, name.c_str())) return out;
  // Has to look at the format before the next line replaces it: here it still describes the file,
  // and the check rules out a file stored as greyscale.
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP || image.format & PNG_FORMAT_FLAG_COLOR);
  // Asking for BGR makes libpng resolve a palette into colours itself. The indices are lost on the
  // way, so the PNG row of the format table does not claim them.
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return out;
  out.width = image.width;
  out.height = image.height;
  for (size_t i = 0; i < buffer.size(); i += 3) out.pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
  return out;
}

Decoded ReadJpeg(const std::string &name) {
  const std::vector<uint8_t> data = ReadFile(name);
  Decoded out;
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  // The header is decoded first because the output buffer is sized from it. The pitch of 0 in the
  // second call means tightly packed rows of w * 3 bytes, which is what the copying loop assumes.
  if (tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) == 0) {
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * 3);
    if (tjDecompress2(tj, data.data(), data.size(), buffer.data(), w, 0, h, TJPF_BGR, 0) == 0) {
      out.width = w;
      out.height = h;
      for (size_t i = 0; i < buffer.size(); i += 3) out.pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    }
  }
  tjDestroy(tj);
  return out;
}

Decoded ReadTiff(const std::string &name) {
  Decoded out;
  TIFF *tif = TIFFOpen(name.c_str(), "r");
  if (!tif) return out;
  uint32_t w = 0, h = 0;
  uint16_t compression = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  // The pixels would read back the same under another lossless compression, so LZW needs a check
  // of its own.
  EXPECT_EQ(compression, COMPRESSION_LZW);
  std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
  // The plain RGBA call of libtiff puts the bottom row first; this variant is asked for the top
  // row first, to match the order of the frames. Each pixel comes packed in one word, so the
  // colours are taken out with libtiff's macros.
  if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    out.width = w;
    out.height = h;
    for (uint32_t v : rgba)
      out.pixels.push_back({static_cast<uint8_t>(TIFFGetB(v)), static_cast<uint8_t>(TIFFGetG(v)),
                            static_cast<uint8_t>(TIFFGetR(v))});
  }
  TIFFClose(tif);
  return out;
}

Decoded ReadGif(const std::string &name) {
  Decoded out;
  int error = 0;
  GifFileType *gif = DGifOpenFileName(name.c_str(), &error);
  if (!gif) return out;
  // Only the first image and the global colour map are looked at. A file without a global map
  // counts as unreadable and returns an empty result.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap) {
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    const SavedImage &image = gif->SavedImages[0];
    // The loop runs over the screen size, so it relies on the first image covering the whole
    // screen.
    for (int i = 0; i < gif->SWidth * gif->SHeight; ++i) {
      const uint8_t index = image.RasterBits[i];
      const GifColorType c = gif->SColorMap->Colors[index];
      out.indices.push_back(index);
      out.pixels.push_back({c.Blue, c.Green, c.Red});
    }
  }
  // Closing frees the raster and the colour map, so everything needed has been copied into `out`
  // by now.
  DGifCloseFile(gif, &error);
  return out;
}

// BMP, TGA and PCX have no library on this system: the kit's own readers.
Decoded ReadOwn(const std::string &name) {
  Decoded out;
  const std::vector<uint8_t> head = ReadFile(name);
  // Detection gets both the contents and the name. An unrecognised file gives no kind, and the
  // test of `kind` below comes first so that it is not dereferenced then.
  const auto kind = stills::DetectStill(head, name);
  stills::StillImage image;
  std::string error;
  if (!kind || !stills::ReadStill(name, *kind, image, error)) return out;
  out.width = image.width;
  out.height = image.height;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      // Rows are found through the image's own pitch, which may be larger than the visible width.
      const uint8_t *p = &image.pixels[y * image.pitch];
      if (image.layout == stills::PixelLayout::kIndex8) {
        // The palette is stored red first, while Decoded holds blue first, so the three bytes are
        // turned round.
        const uint8_t *rgb = &image.palette[3 * p[x]];
        out.indices.push_back(p[x]);
        out.pixels.push_back({rgb[2], rgb[1], rgb[0]});
      } else {
        // The direct layouts already have blue first. With 4 bytes per pixel the last one is
        // stepped over and not compared.
        const uint32_t bytes = image.layout == stills::PixelLayout::kBgr24 ? 3 : 4;
        out.pixels.push_back({p[x * bytes], p[x * bytes + 1], p[x * bytes + 2]});
      }
    }
  }
  return out;
}

// One row of the table that drives the round-trip test: a new format needs a reader and these
// flags, with no change to the test itself.
struct Format {
  const char *extension;
  Decoded (*read)(const std::string &);
  bool takes_true_colour, takes_indexed;
  int tolerance;        // largest difference per colour component (JPEG)
  bool keeps_indices;   // 8-bit files keep the frame's indices
};

// GIF and PCX take no true colour frames, in line with the refusal test below. TGA takes indexed
// frames but stores colours, so it keeps no indices. JPEG alone may differ, by up to 12 per
// component.
const Format kFormats[] = {
    {".png", ReadPng, true, true, 0, false}, {".jpg", ReadJpeg, true, true, 12, false},
    {".tif", ReadTiff, true, true, 0, false}, {".gif", ReadGif, false, true, 0, true},
    {".bmp", ReadOwn, true, true, 0, true},  {".tga", ReadOwn, true, true, 0, false},
    {".pcx", ReadOwn, false, true, 0, true},
};

class OGFileStills : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash is added here because the tests build their file names by plain concatenation.
    dir_ = orv::test::TempDir() + "/";
    Heard().clear();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

// Works with either frame type, needing only its size and Bgr. The size assertions come first
// because At would otherwise read outside the decoded pixels; when one fails, it leaves this
// helper only and the calling test continues.
template <typename Frame>
void ExpectSame(const Decoded &got, const Frame &frame, int tolerance, const std::string &what) {
  ASSERT_EQ(got.width, frame.width) << what;
  ASSERT_EQ(got.height, frame.height) << what;
  // Gathering the largest difference gives one failure per picture with a useful number, instead
  // of one for every wrong pixel.
  int worst = 0;
  for (uint32_t y = 0; y < frame.height; ++y)
    for (uint32_t x = 0; x < frame.width; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got.At(x, y)[c] - frame.Bgr(x, y)[c]));
  EXPECT_LE(worst, tolerance) << what;
}

TEST_F(OGFileStills, EveryFormatReadsBackThroughItsLibraryFromBothKindsOfFrame) {
  // The pitch exceeds the odd width by 3, so a writer that confused the two would shear the
  // picture.
  constexpr uint32_t kWidth = 37, kHeight = 21, kPitch = 40, kFrames = 2;
  for (const Format &format : kFormats) {
    for (const bool indexed : {false, true}) {
      // Picks the flag that belongs to this kind of frame. Seven formats with two kinds each, less
      // true colour GIF and PCX, leave 12 combinations.
      if (indexed ? !format.takes_indexed : !format.takes_true_colour) continue;
      const std::string base = dir_ + (indexed ? "pal" : "rgb");
      const std::string what = base + format.extension;
      OGFile *out = OGFileCreate(nullptr, what.c_str(), kFrames, 15, 1, kWidth, kHeight, kPitch, Listen,
                                 OGFILE_OVERWRITE, indexed ? kIndexed : kTrueColour);
      ASSERT_NE(out, nullptr) << what;
      for (uint32_t f = 0; f < kFrames; ++f) {
        if (indexed) {
          const IndexedFrame frame(kWidth, kHeight, kPitch, f);
          OGFilePut(out, frame.indices.data(), frame.palette.data());
        } else {
          const TrueColourFrame frame(kWidth, kHeight, kPitch, f);
          OGFilePut(out, frame.pixels.data(), nullptr);
        }
      }
      EXPECT_EQ(out->write_error, 0u) << what;
      OGFileClose(out);
      for (uint32_t f = 0; f < kFrames; ++f) {
        // With two frames the writer puts one digit before the extension, so "rgb.png" becomes
        // "rgb0.png" and "rgb1.png".
        const std::string name = base + std::to_string(f) + format.extension;
        const Decoded got = format.read(name);
        if (indexed) {
          const IndexedFrame frame(kWidth, kHeight, kPitch, f);
          ExpectSame(got, frame, format.tolerance, name);
          if (format.keeps_indices) {
            // The count, 37 * 21 = 777, is settled before the loop indexes the vector.
            ASSERT_EQ(got.indices.size(), kWidth * kHeight) << name;
            for (uint32_t y = 0; y < kHeight; ++y)
              for (uint32_t x = 0; x < kWidth; ++x) ASSERT_EQ(got.indices[y * kWidth + x], frame.At(x, y)) << name;
          }
        } else {
          ExpectSame(got, TrueColourFrame(kWidth, kHeight, kPitch, f), format.tolerance, name);
        }
      }
    }
  }
}

TEST_F(OGFileStills, NumberWidthFollowsTheFrameCount) {
  struct Case {
    const char *name;
    uint32_t frames;
    const char *pattern, *first, *second;
  };
  // The number has as many digits as the declared frame count: 10 frames give two, although the
  // highest index is 9, and a single frame gets no number. Only the last extension is split off
  // and its case is kept. A percent sign is doubled because the name becomes a printf pattern.
  const Case cases[] = {
      {"out.bmp", 250, "out%03i.bmp", "out000.bmp", "out001.bmp"},
      {"out.bmp", 1, "out.bmp", "out.bmp", nullptr},
      {"out.bmp", 12000, "out%05i.bmp", "out00000.bmp", "out00001.bmp"},
      {"out.BMP", 2, "out%01i.BMP", "out0.BMP", "out1.BMP"},
      {"clip.bmp.bmp", 10, "clip.bmp%02i.bmp", "clip.bmp00.bmp", "clip.bmp01.bmp"},
      {"100%.png", 3, "100%%%01i.png", "100%0.png", "100%1.png"},
  };
  const IndexedFrame frame(8, 4, 8, 0);
  for (const Case &c : cases) {
    const std::string name = dir_ + c.name;
    OGFile *out = OGFileCreate(nullptr, name.c_str(), c.frames, 15, 1, 8, 4, 8, Listen, OGFILE_OVERWRITE, kIndexed);
    ASSERT_NE(out, nullptr) << c.name;
    // `name` holds the pattern with its directory, while the summary and the first name are
    // checked without it.
    EXPECT_EQ(std::string(out->name), dir_ + c.pattern);
    OGFilePut(out, frame.indices.data(), frame.palette.data());
    EXPECT_EQ(std::string(out->summary), c.first);
    // At most two frames are put, even where 12000 are declared, so the width must come from the
    // count given at creation and not from the frames that arrive.
    if (c.second) {
      OGFilePut(out, frame.indices.data(), frame.palette.data());
      EXPECT_EQ(std::string(out->summary), std::string(c.first) + " to " + c.second);
    }
    EXPECT_EQ(std::string(out->first_name), c.first);
    // Copied before the close so that the total can be compared with the value OGFileClose returns
    // and with the sizes of the files on disk.
    const uint32_t bytes = out->bytes_written;
    uint64_t on_disk = fs::file_size(dir_ + c.first);
    if (c.second) on_disk += fs::file_size(dir_ + c.second);
    EXPECT_EQ(OGFileClose(out), bytes);
    EXPECT_EQ(bytes, on_disk) << c.name;
  }
}

TEST_F(OGFileStills, OutputsThatCannotTakeTheFramesAreRefused) {
  struct Case {
    const char *name;
    uint32_t colour, flags;
    bool reported;
  };
  // "anim" fails because a name without extension means FLIC, which takes indexed frames only. The
  // last case repeats the first with OGFILE_ASK_WITH_DIALOG, and there the refusal leaves the
  // callback silent.
  const Case cases[] = {
      {"out.gif", kTrueColour, 0, true}, {"out.pcx", kTrueColour, 0, true}, {"anim", kTrueColour, 0, true},
      {"out.xyz", kIndexed, 0, true},    {"out.gif", kTrueColour, OGFILE_ASK_WITH_DIALOG, false},
  };
  for (const Case &c : cases) {
    Heard().clear();
    const std::string name = dir_ + c.name;
    EXPECT_EQ(OGFileCreate(nullptr, name.c_str(), 2, 15, 1, 8, 8, 8, Listen, c.flags, c.colour), nullptr) << c.name;
    if (c.reported) {
      ASSERT_EQ(Heard().size(), 1u) << c.name;
      EXPECT_EQ(Heard()[0].first, "Unsupported output file type or color depth.");
      EXPECT_EQ(Heard()[0].second, 2);
    } else {
      EXPECT_TRUE(Heard().empty()) << c.name;
    }
  }
  // A refusal must come before any file is created, otherwise an empty picture would be left
  // behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(OGFileStills, SoundIsIgnoredAndTgaIsAlwaysTrueColour) {
  const std::string name = dir_ + "pic.tga";
  OGFile *out = OGFileCreate(nullptr, name.c_str(), 1, 15, 1, 8, 8, 8, Listen, OGFILE_OVERWRITE, kIndexed);
  ASSERT_NE(out, nullptr);
  // The two values describe different ends: 24 bits is what goes into the file, while
  // `true_colour` stays 0 because the incoming frames are indexed.
  EXPECT_EQ(out->output_bits, 24u);
  EXPECT_EQ(out->true_colour, 0u);
  EXPECT_EQ(OGFilePutSoundAmount(out, 22050, 16, 2), 0u);
  const uint8_t sound[64] = {};
  // The caller passes sound although it was asked for none; the writer has to drop it without
  // counting it.
  OGFilePutSound(out, sound, sizeof sound);
  EXPECT_EQ(out->sound_written, 0u);
  const IndexedFrame frame(8, 8, 8, 3);
  OGFilePut(out, frame.indices.data(), frame.palette.data());
  OGFileClose(out);
  // A tolerance of 0 shows that turning indices into colours through the palette loses nothing.
  ExpectSame(ReadOwn(name), frame, 0, name);
}

}  // namespace
}  // namespace orv::output::testing
