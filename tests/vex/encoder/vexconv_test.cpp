// vexconv: its options, raw frame files good and bad, and whole conversions that
// either write a complete movie or leave the output name alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <png.h>

#include "vexconv/command_line.h"
#include "vexenc_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
// Tests the converter at two levels: the option table calls ParseCommandLine in process, while the
// conversion tests start the built program, mostly through RunVexconv, and judge it by its exit
// status and the file it leaves. Raw builds input bytes from MakeMovie's pictures, and DecodeFile
// reads the written movie back so that pixels, palettes and header can be compared with the
// source. The steps of a conversion test share one temporary directory and build on each other's
// files, so their order matters: a first run must succeed before failing runs can show that they
// left its output alone.
#define VEXCONV_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXCONV_TEST_UNDER_ASAN 1
#endif
#endif

namespace vexenc::testing {
namespace {

using vexconv::Parsed;

// One row of the option table. The program name is left out of args because the loop puts it in
// front. The check is a plain function pointer, so the lambdas in the table cannot capture
// anything; error rows pass nullptr.
struct OptionCase {
  std::vector<std::string> args;
  Parsed result;
  const char *error_part;  // for errors
  void (*check)(const vexconv::Settings &);
};

TEST(VexconvOptions, ParsesLongAndShortFormsAndRefusesBadOnes) {
  const OptionCase cases[] = {
      {{"in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) {
         EXPECT_EQ(s.options.quality, 0);
         EXPECT_EQ(s.options.format, Format::kVxr4);
         EXPECT_FALSE(s.rate_given);
         EXPECT_FALSE(s.options.ring_frame);
         EXPECT_EQ(s.options.line_mode, LineMode::kNormal);
         EXPECT_EQ(s.input, "in");
         EXPECT_EQ(s.output, "out");
       }},
      {{"-q", "12", "--format", "VXR2", "--ring", "in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) {
         EXPECT_EQ(s.options.quality, 12);
         EXPECT_EQ(s.options.format, Format::kVxr2);
         EXPECT_TRUE(s.options.ring_frame);
       }},
      {{"--quality=7", "--interlace", "--verify", "--max-error=20", "in", "out"}, Parsed::kRun, "",
       [](const vexconv::Settings &s) {
         EXPECT_TRUE(s.options.verify);
         EXPECT_EQ(s.options.max_error, 20);
         EXPECT_EQ(s.options.quality, 7);
         EXPECT_EQ(s.options.line_mode, LineMode::kInterlaced);
       }},
      {{"in", "--double", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) {
         EXPECT_EQ(s.options.line_mode, LineMode::kDoubled);
       }},
      {{"-r", "30000/1001", "in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) {
         EXPECT_TRUE(s.rate_given);
         // Rates are stored as a negated frame time in 10-us units, rounded: 1001/30000 s is
         // 33366.7 us, hence 3336.67 units and -3337. In the same way 15 frames per second gives
         // 6666.67 units and -6667.
         EXPECT_EQ(s.options.frame_rate, -3337);
       }},
      {{"--rate=15", "in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) { EXPECT_EQ(s.options.frame_rate, -6667); }},
      {{"-r", "29.97", "in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) { EXPECT_EQ(s.options.frame_rate, -3337); }},
      {{"-r", "0", "in", "out"}, Parsed::kRun, "", [](const vexconv::Settings &s) { EXPECT_EQ(s.options.frame_rate, 0); }},
      {{"--size", "320x0", "--canvas", "400x300-40+30", "--first", "3", "--count", "5", "--palette-frames=30",
        "--colours=200", "--palette-file", "p.png", "--switches", "/Z102", "in", "out"},
       Parsed::kRun, "", [](const vexconv::Settings &s) {
         EXPECT_EQ(s.in.width, 320);
         // A zero for one side is stored as -1, while zero for both sides is refused as a bad size
         // further down the table.
         EXPECT_EQ(s.in.height, -1);
         EXPECT_EQ(s.in.canvas_width, 400);
         EXPECT_EQ(s.in.canvas_height, 300);
         // The sign in the canvas text both separates the offset and belongs to it, so
         // "400x300-40+30" gives x = -40 and y = 30. Both offsets are needed: "400x300+1" is an
         // error.
         EXPECT_EQ(s.in.x, -40);
         EXPECT_EQ(s.in.y, 30);
         EXPECT_EQ(s.in.first, 3u);
         EXPECT_EQ(s.in.count, 5u);
         EXPECT_EQ(s.in.palette_frames, 30u);
         EXPECT_EQ(s.in.colours, 200u);
         EXPECT_EQ(s.in.palette_file, "p.png");
         EXPECT_EQ(s.in.switches, "/Z102");
       }},
      {{"--size", "0x0", "in", "out"}, Parsed::kError, "bad size", nullptr},
      {{"--canvas", "400x300+1", "in", "out"}, Parsed::kError, "bad canvas", nullptr},
      {{"--colours", "300", "in", "out"}, Parsed::kError, "bad colour count", nullptr},
      {{"--first", "0", "in", "out"}, Parsed::kError, "bad first frame", nullptr},
      {{"--help"}, Parsed::kHelp, "", nullptr},
      {{"-V"}, Parsed::kVersion, "", nullptr},
      {{"-q", "256", "in", "out"}, Parsed::kError, "bad quality", nullptr},
      {{"-q", "-1", "in", "out"}, Parsed::kError, "bad quality", nullptr},
      {{"--max-error=300", "in", "out"}, Parsed::kError, "bad largest error", nullptr},
      {{"--format=VXR3", "in", "out"}, Parsed::kError, "bad format", nullptr},
      {{"-r", "fast", "in", "out"}, Parsed::kError, "bad rate", nullptr},
      {{"-r", "1/0", "in", "out"}, Parsed::kError, "bad rate", nullptr},
      {{"-r", "200000", "in", "out"}, Parsed::kError, "out of range", nullptr},
      {{"--interlace", "--double", "in", "out"}, Parsed::kError, "exclude each other", nullptr},
      {{"in"}, Parsed::kError, "input and an output", nullptr},
      {{"a", "b", "c"}, Parsed::kError, "too many", nullptr},
      {{"--loud", "in", "out"}, Parsed::kError, "unknown option --loud", nullptr},
      {{"in", "out", "-q"}, Parsed::kError, "needs a value", nullptr},
  };
  for (const OptionCase &c : cases) {
    std::vector<std::string> args{"vexconv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv;
    // The pointers are taken only once args is complete, since a later insertion could move the
    // strings and leave argv dangling.
    for (auto &a : args) argv.push_back(a.data());
    // The closing null follows the convention for main's argv and is not counted in the argument
    // count passed below.
    argv.push_back(nullptr);
    vexconv::Settings s;
    std::string error;
    const std::string line = ::testing::PrintToString(c.args);
    ASSERT_EQ(vexconv::ParseCommandLine(static_cast<int>(args.size()), argv.data(), s, error), c.result) << line;
    if (c.result == Parsed::kError) {
      // Only a part of the message is compared, so its wording may change around that part. The
      // whole command line is printed on failure because the rows have no names.
      EXPECT_NE(error.find(c.error_part), std::string::npos) << line << ": " << error;
    }
    if (c.check) c.check(s);
  }
}

// A raw frame file: header, then per frame the given records.
struct Raw {
  std::vector<uint8_t> bytes;
  // The header takes 20 bytes: four letters, then frame count, width, height and rate as 32-bit
  // values. Nothing ties the count to the records added later, which lets a test promise more than
  // the file holds.
  explicit Raw(uint32_t frames, uint32_t w, uint32_t h, int32_t rate = -66) {
    bytes = {'R', 'A', 'W', 'B'};
    U32(frames);
    U32(w);
    U32(h);
    U32(static_cast<uint32_t>(rate));
  }
  // Writes the lowest byte first whatever the host's byte order: 5 becomes 05 00 00 00. A negative
  // rate arrives here as its two's complement bits.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void PaletteRecord(const Palette &p) {
    U32(0);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  void Pixels(const std::vector<uint8_t> &px) {
    U32(1);
    bytes.insert(bytes.end(), px.begin(), px.end());
  }
  // A repeat is the bare tag 7 with no data after it; it counts as a frame in the header, as the
  // five-frame movie below shows.
  void Repeat() { U32(7); }
  std::string Save(const std::string &dir, const char *name = "in.raw") const {
    const std::string path = dir + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is handed to the converter.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// The arguments pass through a shell, so names holding *, ? or | must come quoted. A program that
// ends by a signal gives -1, which matches none of the expected exit codes.
int RunVexconv(const std::string &args) {
  const int status = std::system((std::string(VEXCONV_PROGRAM) + " --verify " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole conversion: an odd-sized input with palette records, a repeated frame and
// the file's own rate; then failures that must leave the output name as it was.
TEST(Vexconv, ConvertsRawFramesAndNeverLeavesHalfAMovie) {
  const std::string dir = orv::test::TempDir();
  const uint32_t w = 30, h = 18;
  const auto movie = MakeMovie(w, h, 4);
  Raw raw(5, w, h, 6667);  // 10-us units per frame: 15 frames per second
  for (uint32_t t = 0; t < 4; ++t) {
    // MakePicture changes its palette at frame 3, so records are needed only there and at the
    // start; frames 1 and 2 keep the palette of frame 0.
    if (t == 0 || t == 3) raw.PaletteRecord(movie[t].palette);
    raw.Pixels(movie[t].pixels);
  }
  raw.Repeat();
  const std::string in = raw.Save(dir), out = dir + "/out.vxr";
  ASSERT_EQ(RunVexconv("--ring " + in + " " + out), 0);
  const Decoded d = DecodeFile(out, 5);
  // DecodeFile returns no frames when the movie cannot be opened, so this must hold before the
  // loops index into them.
  ASSERT_EQ(d.frames.size(), 5u);
  EXPECT_EQ(d.header.FrameRate, -6667);
  // Both sides are rounded up to a multiple of 4: 30 becomes 32 and 18 becomes 20.
  EXPECT_EQ(d.header.Width, 32u);
  EXPECT_EQ(d.header.Height, 20u);
  EXPECT_EQ(d.header.Flags, 1u);
  for (uint32_t t = 0; t < 5; ++t) {
    // Frame 4 is the repeat record, so it is compared with picture 3 again.
    const Picture &src = movie[std::min(t, 3u)];
    for (uint32_t y = 0; y < 20; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        // The added columns and rows copy the last real ones: output pixel (31, 19) must equal
        // source pixel (29, 17).
        ASSERT_EQ(d.frames[t][y * 32 + x], src.pixels[std::min(y, h - 1) * w + std::min(x, w - 1)]) << t;
      }
    }
    EXPECT_EQ(d.palettes[t], ShownPalette(movie[t < 3 ? 0 : 3].palette));
  }

  // Failures: the old movie stays, no temporary file is left.
  const auto before = ReadAll(out);
  Raw cut = raw;
  // The last 100 bytes are the 4-byte repeat record and 96 of the 540 pixels of picture 3, so the
  // input ends inside a picture after three whole ones. By then the converter may have begun its
  // output.
  cut.bytes.resize(cut.bytes.size() - 100);
  EXPECT_EQ(RunVexconv(cut.Save(dir, "cut.raw") + " " + out), 1);
  EXPECT_EQ(RunVexconv(dir + "/missing.raw " + out), 1);
  EXPECT_EQ(RunVexconv(Raw(0, 8, 8).Save(dir, "none.raw") + " " + out), 1);
  // A bad option exits with 2, a conversion that fails with 1.
  EXPECT_EQ(RunVexconv("-q 999 " + in + " " + out), 2);
#ifndef VEXCONV_TEST_UNDER_ASAN
  // A header promising big frames costs nothing until the frames are in the file
  // (the sanitizers' shadow memory does not fit under such a limit).
  Raw big(2, 16384, 16384);
  big.U32(1);
  big.bytes.resize(big.bytes.size() + 1000);
  big.U32(7);
  const std::string big_in = big.Save(dir, "big.raw");
  // The limit is set in an inner shell so that it does not touch the test itself, and exec makes
  // the converter's own exit status the one that comes back.
  const std::string limited = "sh -c 'ulimit -v 200000; exec " + std::string(VEXCONV_PROGRAM) + " " + big_in +
                              " " + out + "' >/dev/null 2>&1";
  const int status = std::system(limited.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
#endif
  // This has to come before the next successful run, which replaces the movie at the same name.
  EXPECT_EQ(ReadAll(out), before);
  for (const std::string &name : Names(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  // A rate on the command line replaces the file's.
  ASSERT_EQ(RunVexconv("-r 30000/1001 -q 8 --format VXR2 " + in + " " + out), 0);
  const Decoded lossy = DecodeFile(out, 1);
  EXPECT_EQ(lossy.header.FrameRate, -3337);
  // The length is given because the four letters need not be followed by a zero byte.
  EXPECT_EQ(std::string(lossy.header.Magic, 4), "VXR2");
  // An input no kind reads: one line naming it, no output.
  const std::string junk = dir + "/junk.txt";
  std::ofstream(junk) << "not a picture";
  EXPECT_EQ(RunVexconv(junk + " " + dir + "/junk.vxr"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/junk.vxr"));
}

// True-colour stills in a numbered sequence become a movie whose decoded frames show
// their colours (three flat colours a palette holds exactly, at 6 bits a component).
TEST(Vexconv, MakesAMovieFromAPngSequence) {
  const std::string dir = orv::test::TempDir();
  const uint8_t colours[3][3] = {{252, 0, 0}, {0, 128, 64}, {32, 64, 252}};  // red, green, blue
  for (int f = 0; f < 3; ++f) {
    std::vector<uint8_t> rgb(3 * 24 * 16);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      // The pixel's column is i / 3 % 24. The left 12 columns take colour f and the right 12 the
      // next one, wrapping round: image 2 is blue on the left and red on the right.
      const uint8_t *c = colours[(i / 3 % 24) < 12 ? f : (f + 1) % 3];
      std::copy(c, c + 3, rgb.begin() + static_cast<ptrdiff_t>(i));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 24;
    image.height = 16;
    image.format = PNG_FORMAT_RGB;
    const std::string name = dir + "/shot0" + std::to_string(f + 1) + ".png";
    ASSERT_TRUE(png_image_write_to_file(&image, name.c_str(), 0, rgb.data(), 0, nullptr));
  }
  const std::string out = dir + "/seq.vxr";
  // The quotes keep the shell from expanding the pattern, so the converter itself finds shot01.png
  // to shot03.png from the range 1-3.
  ASSERT_EQ(RunVexconv("--palette-frames 1 -r 10 '" + dir + "/shot??.png*1-3' " + out), 0);
  const Decoded d = DecodeFile(out, 3);
  ASSERT_EQ(d.frames.size(), 3u);
  EXPECT_EQ(d.header.Width, 24u);
  EXPECT_EQ(d.header.FrameRate, -10000);
  for (int f = 0; f < 3; ++f) {
    // These columns are the outer edges of the two halves and the two pixels where they meet, so a
    // boundary shifted by one pixel shows up.
    for (uint32_t x : {0u, 11u, 12u, 23u}) {
      const uint8_t *want = colours[x < 12 ? f : (f + 1) % 3];
      const uint8_t index = d.frames[f][5 * 24 + x];
      // The tolerance of 4 is about one step of a 6-bit component on the 0 to 255 scale.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.palettes[f][3 * index + k], want[k], 4) << f << " " << x;
    }
  }
  // The movie as an input in its turn, from its second frame, found at its offset
  // inside a larger file: the same pictures.
  std::vector<uint8_t> packed(1234, 0x5A);
  const std::vector<uint8_t> movie = ReadAll(out);
  packed.insert(packed.end(), movie.begin(), movie.end());
  std::ofstream(dir + "/packed.bin", std::ios::binary)
      .write(reinterpret_cast<const char *>(packed.data()), static_cast<std::streamsize>(packed.size()));
  // Frames count from 1, so --first 2 drops one of the three. Unquoted, the | before the offset
  // would start a shell pipe.
  ASSERT_EQ(RunVexconv("--first 2 '" + dir + "/packed.bin|1234' " + dir + "/again.vxr"), 0);
  const Decoded again = DecodeFile(dir + "/again.vxr", 2);
  ASSERT_EQ(again.frames.size(), 2u);
  // No rate was given on this command line, so the value comes from the input movie.
  EXPECT_EQ(again.header.FrameRate, -10000);
  for (int f = 0; f < 2; ++f) {
    for (size_t i = 0; i < again.frames[f].size(); ++i) {
      const uint8_t a = again.frames[f][i], b = d.frames[f + 1][i];
      // Colours are compared rather than indices, because the second conversion may arrange its
      // palette differently and still show the same picture.
      ASSERT_EQ(0, std::memcmp(&again.palettes[f][3 * a], &d.palettes[f + 1][3 * b], 3)) << f << " " << i;
    }
  }
}

}  // namespace
}  // namespace vexenc::testing
