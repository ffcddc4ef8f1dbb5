// Real sound files: recordings from Debian packages, and WAV files written by sox
// and flac, read sample for sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvutil.h"
#include "support/media.h"

namespace {

// Reads n bytes, lowest first, so 0x10 0x27 gives 10000. The caller must make sure that at + n
// stays within the vector. Together with DataChunk this forms a small WAV parser independent of
// SFile, and ExpectSameSamples compares the two on recorded files and on files made by
// command-line tools. Tests skip themselves when their recordings or tools are absent.
uint32_t Le(const std::vector<uint8_t> &b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// The samples of a WAV file's data chunk, found by walking its chunks.
std::vector<uint8_t> DataChunk(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  // The first chunk follows the 12 bytes of RIFF, size and WAVE. The condition keeps the 8-byte
  // chunk header inside the file, which also keeps the subtraction below from wrapping.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t length = Le(b, at + 4, 4);
    if (std::string(b.begin() + at, b.begin() + at + 4) == "data") {
      // A length that runs past the end of the file is cut to the bytes present.
      return {b.begin() + at + 8, b.begin() + at + 8 + std::min<size_t>(length, b.size() - at - 8)};
    }
    // Chunks start at even offsets: a length of 3 advances 8 + 3 + 1 = 12 bytes.
    at += 8 + length + (length & 1);
  }
  return {};
}

std::vector<uint8_t> ReadAll(SFile *f) {
  std::vector<uint8_t> out, buffer(1 << 15);
  while (uint32_t n = SFileGet(f, buffer.data(), static_cast<uint32_t>(buffer.size()))) {
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  return out;
}

// Opens the file with no conversion asked for, so the output must equal the data chunk byte for
// byte. A failed assertion here leaves this helper only; the caller goes on with its next file.
void ExpectSameSamples(const std::string &path, uint32_t rate, uint32_t channels, uint32_t bits) {
  SCOPED_TRACE(path);
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->source_rate, rate);
  EXPECT_EQ(f->source_channels, channels);
  EXPECT_EQ(f->source_bits, bits);
  auto want = DataChunk(path);
  // The comparison covers whole sample frames: 1001 bytes at 4 a frame become 1000.
  const size_t whole = want.size() / f->source_bytes_per_frame * f->source_bytes_per_frame;
  want.erase(want.begin() + static_cast<ptrdiff_t>(whole), want.end());
  EXPECT_EQ(ReadAll(f), want);
  SFileClose(f);
}

TEST(RealSound, RecordingsFromPackagesReadSampleForSample) {
  const std::string music = orv::test::MediaFile("gnome-audio", "usr/share/sounds/startup3.wav");
  const std::string speech = orv::test::MediaFile("codec2-examples", "usr/share/codec2/wav/david4.wav");
  // An empty path means the recording is absent, and one absent recording skips both.
  if (music.empty() || speech.empty()) GTEST_SKIP() << "gnome-audio or codec2-examples not fetched (scripts/fetch-media)";
  ExpectSameSamples(music, 44100, 2, 16);
  ExpectSameSamples(speech, 8000, 1, 16);
}

// True only if the command exits with status 0, which also makes it usable for asking whether a
// tool exists.
bool Shell(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(RealSound, WavesWrittenBySoxAndFlacRead) {
  if (!Shell("command -v sox") || !Shell("command -v flac")) GTEST_SKIP() << "sox or flac is not installed";
  const std::string dir = orv::test::TempDir();
  // 8-bit mono 11025 Hz, 16-bit stereo, and sox's extensible header for the same.
  ASSERT_TRUE(Shell("sox -n -r 11025 -b 8 -c 1 " + dir + "/u8.wav synth 0.5 sine 440"));
  // This file is also the input of the extensible and FLAC conversions below, so it has to be
  // written first.
  ASSERT_TRUE(Shell("sox -n -r 22050 -b 16 -c 2 " + dir + "/s16.wav synth 0.5 sine 300 sine 500"));
  ASSERT_TRUE(Shell("sox -n -r 48000 -b 16 -c 2 -t wavpcm -e signed " + dir + "/wavpcm.wav synth 0.2 sine 440"));
  ASSERT_TRUE(Shell("sox " + dir + "/s16.wav -t wav -e signed-integer " + dir + "/ext.wav"));
  // FLAC is lossless, so the round trip keeps the samples while the WAV header is now the one flac
  // writes.
  ASSERT_TRUE(Shell("sox " + dir + "/s16.wav " + dir + "/s16.flac && flac -d -f -o " + dir + "/flac.wav " + dir +
                  "/s16.flac"));
  ExpectSameSamples(dir + "/u8.wav", 11025, 1, 8);
  ExpectSameSamples(dir + "/s16.wav", 22050, 2, 16);
  ExpectSameSamples(dir + "/wavpcm.wav", 48000, 2, 16);
  ExpectSameSamples(dir + "/ext.wav", 22050, 2, 16);
  ExpectSameSamples(dir + "/flac.wav", 22050, 2, 16);
}

}  // namespace
