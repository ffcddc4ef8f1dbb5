// The movie reader's video and sound kinds against known values, and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "orvutil/formats/quicktime/mini_mov.h"
#include "orvutil/formats/avi/jpeg_codec.h"
#include "orvutil/formats/quicktime/qt_sound.h"
#include "orvutil/formats/quicktime/qt_video.h"
#include "support/media.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using qt::QtSound;
using qt::QtVideo;

constexpr uint16_t kW = 3, kH = 2;
constexpr uint32_t kColours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

class QtReading : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  void TearDown() override { fs::remove_all(dir_); }
  // An existing file of the same name is replaced, so a test that calls this repeatedly with the
  // default name has just its latest movie on disk.
  std::string Write(const std::vector<uint8_t> &bytes, const char *name = "m.mov") {
    const std::string path = dir_ + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::string dir_;
};

// Packs the six colours as stored samples, multi-byte values big-endian and rows without padding
// (9 bytes each at depth 24). Depth 8 stores a colour's position as its index, so it shows the
// right colours only with kColours as the table.
std::vector<uint8_t> RawPicture(uint16_t depth) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < kW * kH; ++i) {
    const uint32_t c = kColours[i];
    const uint8_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    switch (depth) {
      case 8: out.push_back(static_cast<uint8_t>(i)); break;
      case 16: {
        // Five bits per channel with the top bit clear: the grey's 0x80 >> 3 is 16 in each
        // channel, giving 0x4210.
        const uint32_t p = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p));
        break;
      }
      case 24: out.insert(out.end(), {r, g, b}); break;
      default: out.insert(out.end(), {0xFF, r, g, b}); break;
    }
  }
  return out;
}

TEST_F(QtReading, RawVideoOfEveryDepth) {
  const std::vector<uint32_t> table(std::begin(kColours), std::end(kColours));
  for (uint16_t depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    MiniTrack track{"vide", VideoEntry("raw ", kW, kH, depth, depth == 8 ? table : std::vector<uint32_t>{}),
                    {RawPicture(depth), RawPicture(depth)}};
    const std::string path = Write(BuildMov(600, 80, {track}).bytes);
    std::string error;
    auto video = QtVideo::Open(path.c_str(), error);
    ASSERT_TRUE(video) << error;
    EXPECT_EQ(video->frame_count(), 2u);
    EXPECT_EQ(video->depth(), depth == 8 ? 8u : 32u);
    // Rounds a row up to a multiple of 4 bytes: three 8-bit pixels take 4, while three 32-bit
    // pixels are already at 12.
    const uint32_t pitch = (kW * video->depth() / 8 + 3) & ~3u;
    std::vector<uint8_t> rows(pitch * kH);
    ASSERT_TRUE(video->Render(1, rows.data(), pitch));
    for (uint32_t i = 0; i < kW * kH; ++i) {
      const uint8_t *at = &rows[(i / kW) * pitch];
      uint32_t pixel;
      if (depth == 8) {
        pixel = video->palette()[at[i % kW]];
      } else {
        std::memcpy(&pixel, at + 4 * (i % kW), 4);
      }
      // At depth 16 the grey's 16 widens to 16 << 3 | 16 >> 2 = 132, or 0x84; the other colours
      // use only 0 and 255, which survive the trip. At depth 32 the stored leading 0xFF must not
      // show up, since the expected top byte is 0.
      EXPECT_EQ(pixel, depth == 16 ? (kColours[i] == 0x808080 ? 0x848484u : kColours[i]) : kColours[i]) << i;
    }
  }
}

TEST_F(QtReading, EightBitWithoutATableUsesTheStandardColours) {
  MiniTrack track{"vide", VideoEntry("raw ", kW, kH, 8), {RawPicture(8)}};
  std::string error;
  auto video = QtVideo::Open(Write(BuildMov(600, 40, {track}).bytes).c_str(), error);
  ASSERT_TRUE(video) << error;
  // The standard table starts as a 6 by 6 by 6 cube falling from white in steps of 0x33, with blue
  // changing fastest, so index 5 has lost its blue and is yellow. The cube's black is left out:
  // 215 begins the red ramp at 0xEE instead, and black sits at 255.
  EXPECT_EQ(video->palette()[0], 0xFFFFFFu);
  EXPECT_EQ(video->palette()[5], 0xFFFF00u);
  EXPECT_EQ(video->palette()[215], 0xEE0000u);
  EXPECT_EQ(video->palette()[255], 0u);
}

TEST_F(QtReading, JpegSamplesDecodeCloseToTheirSource) {
  constexpr uint32_t w = 32, h = 16;
  std::vector<uint32_t> source(w * h);
  // Red grows to the right up to 124, green grows downwards up to 120, and blue stays at 64. The
  // slopes are gentle enough for JPEG to keep them closely, and a mix-up of red and blue would be
  // off by 64 at the left edge.
  for (uint32_t i = 0; i < w * h; ++i) source[i] = (i % w * 4) << 16 | (i / w * 8) << 8 | 0x40;
  formats::JpegEncoder encoder;
  const auto jpeg = encoder.Encode(source.data(), w, h, 95);
  // Both format codes get the same JPEG bytes. The track also uses 64-bit chunk offsets, so this
  // test covers the co64 table as well.
  for (const char *format : {"jpeg", "mjpa"}) {
    MiniTrack track{"vide", VideoEntry(format, w, h, 24), {std::vector<uint8_t>(jpeg.begin(), jpeg.end())}};
    track.co64 = true;
    std::string error;
    auto video = QtVideo::Open(Write(BuildMov(600, 40, {track}).bytes).c_str(), error);
    ASSERT_TRUE(video) << error;
    std::vector<uint32_t> pixels(w * h);
    ASSERT_TRUE(video->Render(0, reinterpret_cast<uint8_t *>(pixels.data()), w * 4));
    int worst = 0;
    for (uint32_t i = 0; i < w * h; ++i) {
      for (int c = 0; c < 24; c += 8) {
        // Compares blue, green and red in turn and leaves the top byte out. The worst single
        // channel counts, not the mean, so one bad pixel is enough to fail.
        worst = std::max(worst, std::abs(static_cast<int>(pixels[i] >> c & 0xFF) - static_cast<int>(source[i] >> c & 0xFF)));
      }
    }
    EXPECT_LT(worst, 12) << format;
  }
}

struct SoundCase {
  const char *format;
  uint16_t bits;
  uint32_t flags;
  std::vector<uint8_t> frame;  // one stereo frame as stored
  std::vector<uint8_t> expected;  // as delivered
};

TEST_F(QtReading, SoundFormatsBecomeKitPcm) {
  const float half = 0.5f;
  // The bits of 0.5f are 0x3F000000; the float case stores them high byte first and expects
  // 0x4000, half of the 16-bit range.
  uint32_t half_bits;
  std::memcpy(&half_bits, &half, 4);
  // Output is little-endian 16-bit, or unsigned 8-bit for 8-bit sources, so signed 0x00 becomes
  // 0x80 and 0x81 becomes 0x01. 24-bit samples lose their low byte: 0x123456 gives 0x1234. In the
  // lpcm flags 1 means float, 2 big-endian and 4 signed integer.
  const std::vector<SoundCase> cases = {
      {"twos", 16, 0, {0x12, 0x34, 0xFE, 0xDC}, {0x34, 0x12, 0xDC, 0xFE}},
      {"sowt", 16, 0, {0x34, 0x12, 0xDC, 0xFE}, {0x34, 0x12, 0xDC, 0xFE}},
      {"twos", 8, 0, {0x00, 0x81}, {0x80, 0x01}},
      {"raw ", 8, 0, {0x00, 0x81}, {0x00, 0x81}},
      {"in24", 24, 0, {0x12, 0x34, 0x56, 0xFF, 0xFE, 0xFD}, {0x34, 0x12, 0xFE, 0xFF}},
      {"lpcm", 24, 4, {0x56, 0x34, 0x12, 0xFD, 0xFE, 0xFF}, {0x34, 0x12, 0xFE, 0xFF}},
      {"lpcm", 16, 2 | 4, {0x12, 0x34, 0xFE, 0xDC}, {0x34, 0x12, 0xDC, 0xFE}},
      {"lpcm", 32, 1 | 2,
       {static_cast<uint8_t>(half_bits >> 24), static_cast<uint8_t>(half_bits >> 16), static_cast<uint8_t>(half_bits >> 8),
        static_cast<uint8_t>(half_bits), 0, 0, 0, 0},
       {0x00, 0x40, 0, 0}},
  };
  for (const SoundCase &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.bits));
    const uint32_t frame_bytes = 2 * c.bits / 8;
    std::vector<uint8_t> chunk;
    // Three frames in each of two chunks make the 6 frames expected below, and a full read has to
    // cross from one chunk into the next.
    for (int i = 0; i < 3; ++i) chunk.insert(chunk.end(), c.frame.begin(), c.frame.end());
    MiniTrack track{"soun", SoundEntry(c.format, 2, c.bits, 22050, c.flags), {chunk, chunk}};
    track.time_scale = 22050;
    track.frame_bytes = frame_bytes;
    // The lpcm cases give the real frame size in stsz and the others give 1, so both ways of
    // stating it are read.
    track.sound_sizes_are_bytes = std::string(c.format) == "lpcm";
    std::string error;
    auto sound = QtSound::Open(Write(BuildMov(600, 1, {track}).bytes).c_str(), 0, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->rate(), 22050u);
    EXPECT_EQ(sound->channels(), 2u);
    EXPECT_EQ(sound->total_frames(), 6u);
    std::vector<uint8_t> out(6 * sound->output_frame_bytes());
    ASSERT_EQ(sound->Read(0, out.data(), 6), 6u);
    // Looks at the last frame only, which lies at the end of the second chunk. Reading from the
    // end afterwards yields 0 frames.
    EXPECT_EQ(std::vector<uint8_t>(out.end() - c.expected.size(), out.end()), c.expected);
    EXPECT_EQ(sound->Read(6, out.data(), 1), 0u);
  }
}

TEST_F(QtReading, FormatsNotDecodedHereAreNamed) {
  MiniTrack video{"vide", VideoEntry("avc1", kW, kH, 24), {{1, 2, 3}}};
  MiniTrack mjpb{"vide", VideoEntry("mjpb", kW, kH, 24), {{1, 2, 3}}};
  // The zero byte inside the code is copied into the entry because PutType takes four bytes
  // whatever they are. A code that cannot be printed appears in the message as hex: m, s, 0, U is
  // 0x6D730055.
  MiniTrack mp3{"soun", SoundEntry("ms\0U", 2, 16, 44100), {std::vector<uint8_t>(8)}};
  // BuildMov divides the chunk size by this, so it must be set even though the sound is never
  // decoded.
  mp3.frame_bytes = 4;
  std::string error;
  EXPECT_FALSE(QtVideo::Open(Write(BuildMov(600, 40, {video}).bytes).c_str(), error));
  EXPECT_EQ(error, "QuickTime video format \"avc1\" is not supported.");
  EXPECT_FALSE(QtVideo::Open(Write(BuildMov(600, 40, {mjpb}).bytes).c_str(), error));
  EXPECT_EQ(error, "QuickTime video format \"mjpb\" is not supported.");
  EXPECT_FALSE(QtSound::Open(Write(BuildMov(600, 40, {mp3}).bytes).c_str(), 0, error));
  EXPECT_EQ(error, "QuickTime sound format \"0x6D730055\" is not supported.");
}

// Overwrites four bytes in place, big-endian like the builder, and leaves the length and the other
// offsets unchanged.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST_F(QtReading, MalformedMoviesAreRefused) {
  MiniTrack track{"vide", VideoEntry("raw ", kW, kH, 24), {RawPicture(24), RawPicture(24)}};
  const MiniMov good = BuildMov(600, 80, {track});
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> spoil;
  };
  // Each edit hits one field by its distance from the atom's start: the entry count is at 12 in
  // stts and stco, but at 16 in stsz, where the common sample size comes first. The stsz count
  // 0x40000000 times 4 bytes is exactly 2^32, which would wrap to 0 in 32-bit arithmetic.
  const std::vector<Case> cases = {
      {"moov past the file", [&](auto &b) { Set32(b, good.moov, static_cast<uint32_t>(b.size())); }},
      {"trak past moov", [&](auto &b) { Set32(b, FindAtom(b, "trak"), 0x100000); }},
      {"atom smaller than its header", [&](auto &b) { Set32(b, FindAtom(b, "mdia"), 4); }},
      {"64-bit size past the file",
       [&](auto &b) {
         // A size of 1 announces a 64-bit size after the type. Here the stsd size becomes its
         // upper half, so the result is billions of bytes.
         const size_t at = FindAtom(b, "stbl");
         Set32(b, at, 1);  // then 8 bytes of size taken from the next atom's header
       }},
      {"stsz count larger than its table", [&](auto &b) { Set32(b, FindAtom(b, "stsz") + 16, 0x40000000); }},
      {"stts count that overflows", [&](auto &b) { Set32(b, FindAtom(b, "stts") + 12, 0xFFFFFFFF); }},
      {"stco count larger than its table", [&](auto &b) { Set32(b, FindAtom(b, "stco") + 12, 1000); }},
      {"no moov", [&](auto &b) { b.resize(good.moov); }},
      {"not a movie", [&](auto &b) { b.assign(100, 0x41); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a fresh copy, so the edits don't add up and good.moov stays a valid offset for the
    // cases that use it.
    std::vector<uint8_t> bytes = good.bytes;
    c.spoil(bytes);
    std::string error;
    EXPECT_FALSE(QtVideo::Open(Write(bytes).c_str(), error));
  }
}

TEST_F(QtReading, SizeZeroRunsToTheEndAndSamplesOutsideTheFileFailCleanly) {
  MiniTrack track{"vide", VideoEntry("raw ", kW, kH, 24), {RawPicture(24), RawPicture(24)}};
  MiniMov mov = BuildMov(600, 80, {track});
  Set32(mov.bytes, mov.moov, 0);  // the last atom may leave its size open
  // The offsets start at 16, after the header, version and count, so the second one is at 20.
  // Opening must still succeed: a bad offset costs only the frame that uses it.
  Set32(mov.bytes, FindAtom(mov.bytes, "stco") + 20, 0x7FFFFF00);  // the second sample far away
  std::string error;
  auto video = QtVideo::Open(Write(mov.bytes).c_str(), error);
  ASSERT_TRUE(video) << error;
  std::vector<uint8_t> rows(kW * 4 * kH);
  EXPECT_TRUE(video->Render(0, rows.data(), kW * 4));
  EXPECT_FALSE(video->Render(1, rows.data(), kW * 4));
}

TEST_F(QtReading, JpegSampleThatIsNotJpegFailsCleanly) {
  MiniTrack track{"vide", VideoEntry("jpeg", 16, 16, 24), {std::vector<uint8_t>(100, 0xFF)}};
  std::string error;
  auto video = QtVideo::Open(Write(BuildMov(600, 40, {track}).bytes).c_str(), error);
  // The description is valid, so opening succeeds; the bad data must come to light in Render,
  // which reports it by returning false.
  ASSERT_TRUE(video) << error;
  std::vector<uint8_t> rows(16 * 16 * 4);
  EXPECT_FALSE(video->Render(0, rows.data(), 64));
}

}  // namespace
}  // namespace orv::test
