// orvconv converting pictures: chains that keep every pixel, every kind of output, the
// input's sound into AVI, and failures that leave no files behind.
#include <png.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvutil.h"
#include "zelmdec.h"
#include "support/media.h"
#include "tools/common/program_run.h"

namespace {

namespace fs = std::filesystem;

using orv::test::Outcome;

// The arguments are shell words, so names with wildcards must come quoted. The error file lies in
// the test's folder and is overwritten by the next run.
Outcome Orvconv(const std::string &folder, const std::string &arguments) {
  return orv::test::RunProgram(ORVCONV_PROGRAM, arguments, folder + "/stderr");
}

// Gives an empty vector for a file that cannot be opened, so a size check also covers a missing
// file.
std::vector<uint8_t> Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr uint32_t kWidth = 40, kHeight = 24, kFrames = 4;

// Frame f as 8-bit indices with a palette of its own (red, green, blue).
struct Frame {
  std::vector<uint8_t> indices = std::vector<uint8_t>(kWidth * kHeight);
  std::array<uint8_t, 768> palette{};
  explicit Frame(uint32_t f) {
    // Blocks of 5x3 pixels, 8 across and 8 down, each with its own index from 0 to 63, shifted by
    // f. Pixel (12, 7) of frame 1 has 2 + 2 * 8 + 1 = 19.
    for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>((i % kWidth / 5 + i / kWidth / 3 * 8 + f) & 63);
    // Red and blue depend on f, so a conversion that keeps an earlier frame's palette gives wrong
    // colours. The casts wrap: entry 100 of frame 0 has red 400 - 256 = 144.
    for (uint32_t i = 0; i < 256; ++i) {
      palette[3 * i] = static_cast<uint8_t>(i * 4 + f);
      palette[3 * i + 1] = static_cast<uint8_t>(255 - i * 3);
      palette[3 * i + 2] = static_cast<uint8_t>(i * 7 + 40 * f);
    }
  }
  std::vector<uint8_t> Rgb() const {
    std::vector<uint8_t> rgb;
    for (uint8_t i : indices) rgb.insert(rgb.end(), &palette[3 * i], &palette[3 * i + 3]);
    return rgb;
  }
};

// Has libpng expand any PNG to RGB, so palette and true-colour files compare alike. A failed read
// gives an empty vector, which differs from every expected picture.
std::vector<uint8_t> PngRgb(const std::string &name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, name.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// Gives each test a fresh folder holding a four-picture source sequence, and removes it with
// everything the test wrote.
class OrvconvPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = orv::test::TempDir();
    // The source: an 8-bit PNG sequence s0.png .. s3.png, written by the kit's writer.
    OGFile *out = OGFileCreate(nullptr, (folder_ + "/s.png").c_str(), kFrames, 10, 1, kWidth, kHeight, kWidth,
                               nullptr, OGFILE_OVERWRITE, 1);
    ASSERT_NE(out, nullptr);
    for (uint32_t f = 0; f < kFrames; ++f) {
      const Frame frame(f);
      OGFilePut(out, frame.indices.data(), frame.palette.data());
    }
    OGFileClose(out);
    // The single quotes keep the shell from expanding ? and *, so that orvconv gets the pattern
    // itself.
    sequence_ = "'" + folder_ + "/s?.png*0-3'";
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string At(const std::string &name) const { return folder_ + "/" + name; }
  // No file of the folder ends in ".tmp" or holds ".tmp.".
  bool NoTemporaries() const {
    for (const auto &entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) return false;
    return true;
  }
  std::string folder_, sequence_;
};

// Each step reads the previous step's output, so a loss anywhere in the chain shows in the final
// pictures.
TEST_F(OrvconvPictures, PngToFlcToAviToPngKeepsEveryPixel) {
  Outcome run = Orvconv(folder_, sequence_ + " " + At("a.flc"));
  ASSERT_EQ(run.status, 0) << run.errors;
  run = Orvconv(folder_, At("a.flc") + " " + At("b.avi"));
  ASSERT_EQ(run.status, 0) << run.errors;
  run = Orvconv(folder_, At("b.avi") + " " + At("c.png"));
  ASSERT_EQ(run.status, 0) << run.errors;
  for (uint32_t f = 0; f < kFrames; ++f) EXPECT_EQ(PngRgb(At("c" + std::to_string(f) + ".png")), Frame(f).Rgb()) << f;
  // An FLC file can carry a ring frame after its last picture, leading back to the first; it must
  // not come out as a fifth picture.
  EXPECT_FALSE(fs::exists(At("c4.png")));
  EXPECT_TRUE(NoTemporaries());
}

TEST_F(OrvconvPictures, EveryOutputKindIsWritten) {
  struct Case {
    const char *output;
    const char *options;
    const char *first_file;
  };
  // Picture outputs get the frame number before the extension, while movie outputs keep their
  // name, hence the separate first_file.
  const Case cases[] = {
      {"o.bmp", "", "o0.bmp"},  {"o.jpg", "--quality 80", "o0.jpg"}, {"o.tga", "", "o0.tga"},
      {"o.tif", "", "o0.tif"},  {"o.pcx", "", "o0.pcx"},             {"o.gif", "", "o0.gif"},
      {"o.png", "--colours 16", "o0.png"}, {"o.avi", "--avi-codec mjpeg", "o.avi"}, {"o.fli", "", "o.fli"},
      {"o.vxr", "", "o.vxr"},
  };
  for (const Case &c : cases) {
    const Outcome run = Orvconv(folder_, std::string(c.options) + " " + sequence_ + " " + At(c.output));
    EXPECT_EQ(run.status, 0) << c.output << ": " << run.errors;
    EXPECT_GT(Bytes(At(c.first_file)).size(), 0u) << c.output;
  }
  // Opening the FLI goes beyond the size check above: its header has to count all four frames.
  ORVFlic *flic = ORVFlicOpen(At("o.fli").c_str());
  ASSERT_NE(flic, nullptr);
  EXPECT_EQ(flic->frame_count, kFrames);
  ORVFlicClose(flic);
  EXPECT_TRUE(NoTemporaries());
}

TEST_F(OrvconvPictures, TheInputOptionsChooseFramesRateAndSize) {
  struct Case {
    const char *options;
    uint32_t frames, width, height;
    int32_t frame_rate;
  };
  // A negative rate is the frame time in hundredths of a millisecond: 15 per second is 66.666 ms,
  // cut to -6666, and 12.5 per second is 80 ms, or -8000.
  const Case cases[] = {
      {"--first 2 --count 2", 2, kWidth, kHeight, -6666},
      {"--rate 12.5", kFrames, kWidth, kHeight, -8000},
      {"--size 20x12 --count 1", 1, 20, 12, -6666},
      {"--canvas 16x8+4+2", kFrames, 16, 8, -6666},
      {"--switches '/W20 /H12'", kFrames, 20, 12, -6666},
  };
  // Pictures carry no rate: the reader's 15 frames per second unless --rate says.
  for (const Case &c : cases) {
    // All cases write the same o.flc, so -y is needed from the second one on.
    const Outcome run = Orvconv(folder_, std::string("-y ") + c.options + " " + sequence_ + " " + At("o.flc"));
    ASSERT_EQ(run.status, 0) << c.options << ": " << run.errors;
    ORVFlic *flic = ORVFlicOpen(At("o.flc").c_str());
    ASSERT_NE(flic, nullptr) << c.options;
    EXPECT_EQ(flic->frame_count, c.frames) << c.options;
    EXPECT_EQ(flic->width, c.width) << c.options;
    EXPECT_EQ(flic->height, c.height) << c.options;
    EXPECT_EQ(flic->frame_rate, c.frame_rate) << c.options;
    ORVFlicClose(flic);
  }
  // --first 2 starts at the second picture (s1.png), exactly.
  ASSERT_EQ(Orvconv(folder_, "--first 2 --count 1 " + sequence_ + " " + At("one.png")).status, 0);
  // Frames count from 1 on the command line but from 0 in the file names and in Frame. A single
  // picture keeps the plain name, without a number.
  EXPECT_EQ(PngRgb(At("one.png")), Frame(1).Rgb());
}

// Appends the low n bytes of x, lowest first, as RIFF files store numbers.
void Put(std::vector<uint8_t> &v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A palette-video movie in.vxr of 8 frames of 32x16 at 10 per second with 0.8 s of
// 8-bit mono sound at 8000 Hz; gives the sound.
std::vector<uint8_t> MakeMovieWithSound(const std::string &folder) {
  const auto at = [&](const char *name) { return folder + "/" + name; };
  std::vector<uint8_t> pcm(6400), wav{'R', 'I', 'F', 'F'};
  // i * 7 alone would repeat every 256 bytes; the slow second term shifts each repeat, so
  // misplaced sound does not match by chance.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7 + (i >> 6));
  // The RIFF size leaves out its own 8 bytes of tag and length: a 44-byte header less 8, plus the
  // sound.
  Put(wav, 36 + 6400, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0});
  Put(wav, 8000, 4);
  Put(wav, 8000, 4);
  wav.insert(wav.end(), {1, 0, 8, 0, 'd', 'a', 't', 'a'});
  Put(wav, 6400, 4);
  wav.insert(wav.end(), pcm.begin(), pcm.end());
  std::ofstream(at("in.wav"), std::ios::binary).write(reinterpret_cast<const char *>(wav.data()), wav.size());
  // Raw coding stores the samples as they are, so callers can compare sound byte for byte.
  const std::string make = std::string(ORVPATTERN_PROGRAM) + " -W 32 -H 16 -n 8 -r 10 " + at("p.rawb") + " && " +
                           VEXCONV_PROGRAM + " --audio " + at("in.wav") + " --audio-coding raw " + at("p.rawb") + " " +
                           at("in.vxr") + " >/dev/null";
  // An ASSERT cannot be used here, since it returns without a value and this function returns one.
  EXPECT_EQ(std::system(make.c_str()), 0);
  return pcm;
}

TEST_F(OrvconvPictures, AviOutputTakesTheInputsSound) {
  const std::vector<uint8_t> pcm = MakeMovieWithSound(folder_);
  const Outcome run = Orvconv(folder_, At("in.vxr") + " " + At("out.avi"));
  ASSERT_EQ(run.status, 0) << run.errors;
  // The sound chunks, found by walking the RIFF lists.
  const std::vector<uint8_t> avi = Bytes(At("out.avi"));
  std::vector<uint8_t> sound;
  // The lambda receives itself as self because it cannot name itself while its return type and
  // body are being defined.
  const auto walk = [&](auto &self, size_t at, size_t end) -> void {
    while (at + 8 <= end) {
      const uint32_t size = avi[at + 4] | avi[at + 5] << 8 | avi[at + 6] << 16 | static_cast<uint32_t>(avi[at + 7]) << 24;
      if (at + 8 + size > end) return;
      // A LIST holds a four-byte type before its children, so they start 12 bytes in, not 8.
      if (std::memcmp(&avi[at], "LIST", 4) == 0) self(self, at + 12, at + 8 + size);
      // In AVI, 01wb marks a sound chunk of stream 1; the chunks are joined in file order.
      if (std::memcmp(&avi[at], "01wb", 4) == 0) sound.insert(sound.end(), &avi[at + 8], &avi[at + 8 + size]);
      // RIFF chunks are padded to even length, which the size does not count: a chunk of 801 bytes
      // takes 810.
      at += 8 + size + (size & 1);
    }
  };
  walk(walk, 12, avi.size());
  EXPECT_EQ(sound, pcm);
}

// Frame f of a smooth true-colour sequence: blue, green, red, 0 per pixel.
std::vector<uint32_t> Gradient(uint32_t f, uint32_t width, uint32_t height) {
  // At 64x48 with 5 frames the channels peak at 253, 208 and 200 and do not go below zero, so none
  // spills into its neighbour. Larger sizes or more frames would break that.
  std::vector<uint32_t> pixels(width * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      pixels[y * width + x] = (x * 3 + f * 16) << 16 | (y * 4 + 20) << 8 | (200 - x - y);
  return pixels;
}

TEST_F(OrvconvPictures, ZelmOutputHoldsEveryFrameInCloseColours) {
  constexpr uint32_t kW = 64, kH = 48, kCount = 5;
  OGFile *out = OGFileCreate(nullptr, At("g.png").c_str(), kCount, 10, 1, kW, kH, kW, nullptr, OGFILE_OVERWRITE, 0);
  ASSERT_NE(out, nullptr);
  for (uint32_t f = 0; f < kCount; ++f) OGFilePut(out, Gradient(f, kW, kH).data(), nullptr);
  OGFileClose(out);

  const Outcome run = Orvconv(folder_, "--kbps 2000 --key-interval 2 '" + At("g?.png*0-4") + "' " + At("z.zlm"));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(NoTemporaries());
  CVReader *r = CVOpen(At("z.zlm").c_str(), CV_OPEN_FOREGROUND);
  ASSERT_NE(r, nullptr) << CVLastError();
  EXPECT_EQ(r->frame_count, kCount);
  ASSERT_EQ(r->width, kW);
  ASSERT_EQ(r->height, kH);
  // The quotient is compared so that the test does not depend on whether the fraction is stored
  // reduced.
  EXPECT_EQ(r->rate_num / r->rate_den, 15u);  // pictures carry no rate: the reader's 15
  EXPECT_EQ(r->track_count, 0u);
  std::vector<uint32_t> pixels(kW * kH);
  for (uint32_t f = 0; f < kCount; ++f) {
    CVDecodeFrame(r);
    CVCopyToBuffer(r, pixels.data(), static_cast<int32_t>(4 * kW), kH, 0, 0, 3);  // 32-bit pixels
    CVNextFrame(r);
    const std::vector<uint32_t> want = Gradient(f, kW, kH);
    uint64_t error = 0;
    // Sums the absolute differences of the three colour bytes. Each frame has 64 * 48 * 3 = 9216
    // of them, so a mean under 24 means a sum under 221184.
    for (size_t i = 0; i < pixels.size(); ++i)
      for (int shift = 0; shift < 24; shift += 8)
        error += static_cast<uint64_t>(std::abs(int((want[i] >> shift) & 0xFF) - int((pixels[i] >> shift) & 0xFF)));
    // The coder is lossy; swapped or shifted channels, or a wrong frame, are far off.
    EXPECT_LT(error / (3.0 * pixels.size()), 24.0) << "frame " << f;
  }
  CVClose(r);
  // The same movie as zelmconv makes it from the same pictures.
  const std::string zelmconv = std::string(ZELMCONV_PROGRAM) + " --kbps 2000 --key-interval 2 '" +
                               At("g?.png*0-4") + "' " + At("y.zlm") + " >/dev/null";
  ASSERT_EQ(std::system(zelmconv.c_str()), 0);
  // Holds only while both programs get the same pictures, rate and key interval; a change to the
  // options above must be made in both commands.
  EXPECT_EQ(Bytes(At("z.zlm")), Bytes(At("y.zlm")));
}

TEST_F(OrvconvPictures, ZelmOutputTakesTheInputsSound) {
  MakeMovieWithSound(folder_);
  const Outcome run = Orvconv(folder_, "--first 3 " + At("in.vxr") + " " + At("z.zlm"));
  ASSERT_EQ(run.status, 0) << run.errors;
  CVReader *r = CVOpen(At("z.zlm").c_str(), CV_OPEN_FOREGROUND);
  ASSERT_NE(r, nullptr) << CVLastError();
  // Starting at the third of eight frames leaves 3 to 8, which is six.
  EXPECT_EQ(r->frame_count, 6u);
  EXPECT_EQ(r->width, 32u);
  EXPECT_EQ(r->height, 16u);
  // Unlike pictures, the movie carries a rate of its own, which has to replace the reader's
  // default of 15.
  EXPECT_EQ(r->rate_num / r->rate_den, 10u);
  ASSERT_EQ(r->track_count, 1u);
  EXPECT_EQ(CVTrackFormat(r, 0) & 0xFFFF, 8000u);
  CVClose(r);
}

// The first two pictures are still good, so the failure can come after output has begun, and
// whatever was written has to be removed.
TEST_F(OrvconvPictures, AFailedConversionLeavesNoFiles) {
  // The third picture of the sequence is damaged.
  std::ofstream(At("s2.png"), std::ios::binary | std::ios::trunc) << "not a picture";
  for (const char *output : {"bad.png", "bad.avi", "bad.flc"}) {
    const Outcome run = Orvconv(folder_, sequence_ + " " + At(output));
    EXPECT_NE(run.status, 0) << output;
    EXPECT_NE(run.errors.find("orvconv: "), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  // Matches at the start of the name only, which covers bad.avi as well as numbered pictures such
  // as bad0.png.
  for (const auto &entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().rfind("bad", 0), std::string::npos) << entry.path();
}

// RunProgram connects standard input to /dev/null, so there is nobody to ask about replacing
// k0.png and the program has to refuse.
TEST_F(OrvconvPictures, ExistingPicturesAreKeptWithoutATerminalUnlessTold) {
  std::ofstream(At("k0.png")) << "keep";
  Outcome run = Orvconv(folder_, sequence_ + " " + At("k.png"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("exists, not replaced"), std::string::npos) << run.errors;
  EXPECT_EQ(Bytes(At("k0.png")).size(), 4u);
  // k1.png did not exist before, so its absence shows that the refusal stopped the whole sequence,
  // not just the one picture.
  EXPECT_FALSE(fs::exists(At("k1.png")));
  run = Orvconv(folder_, "-y " + sequence_ + " " + At("k.png"));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(PngRgb(At("k0.png")), Frame(0).Rgb());
}

}  // namespace
