// CSFile: the scheme and delta rule chosen by the level, chunks that decode back to
// the input, delay, length, loop and repeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvutil.h"
#include "sound_reader.h"
#include "support/media.h"

namespace encsound::testing {
namespace {

struct FileCloser {
  void operator()(ORVFile *f) const { ORVFileClose(f); }
};

std::string Folder() {
  static const std::string folder = orv::test::TempDir();
  return folder;
}

std::string WaveFile(const std::string &name, const std::vector<uint8_t> &pcm, uint32_t rate, uint32_t channels,
                     uint32_t bits) {
  const std::string path = Folder() + "/" + name;
  WriteFile(path, MakeWav(pcm, rate, channels, bits));
  return path;
}

// Writes chunks of `request` bytes until `count` are written; returns each chunk's
// decoded sound (differential PCM and raw chunks only).
std::vector<uint8_t> WriteAndDecode(CSFile *cs, uint32_t request, int count, bool raw = false) {
  const std::string path = Folder() + "/chunks.bin";
  {
    // The inner scope closes the output before ReadAll opens the same path; bytes not yet flushed
    // could otherwise be absent from the read.
    std::unique_ptr<ORVFile, FileCloser> out(ORVFileCreate(4096, path.c_str()));
    CSFileSetOutput(cs, out.get());
    for (int i = 0; i < count; ++i) CSFilePut(cs, request);
  }
  const auto bytes = ReadAll(path);
  std::vector<uint8_t> sound;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint32_t length = LoadLe32(&bytes[at]);
    // The length word counts its own four bytes, so anything below 4 is invalid, and 0 would hold
    // the loop on one chunk forever. Stopping early leaves the sound short, which then fails the
    // caller's comparison.
    if (length < 4 || at + length > bytes.size()) break;
    if (raw) {
      sound.insert(sound.end(), bytes.begin() + at + 4, bytes.begin() + at + length);
    } else {
      const uint32_t decoded = LoadLe32(&bytes[at + 4]);
      const auto part = DecodeDpcm(std::span(bytes).subspan(at + 8, length - 8), decoded);
      sound.insert(sound.end(), part.begin(), part.end());
    }
    at += length;
  }
  return sound;
}

TEST(CompressedSound, TheLevelChoosesTheSchemeAndTheDeltaRule) {
  const std::string s16 = WaveFile("s16.wav", MakeSound(2205, 1, 16, 22050), 22050, 1, 16);
  const std::string s8 = WaveFile("s8.wav", MakeSound(2205, 1, 8, 22050), 22050, 1, 8);
  const std::string s16low = WaveFile("s16low.wav", MakeSound(1102, 1, 16, 11025), 11025, 1, 16);
  struct Case {
    const std::string *name;
    uint32_t level;
    bool transform;
    // Compared only in rows without a transform, so the first row's pair has no effect. At level
    // 45 the 16-bit mask 0xFFC0 has its low six bits clear and the 8-bit mask 0xFC its low two;
    // level 0 keeps all sixteen bits with threshold 0.
    uint32_t mask, threshold;
  } cases[] = {
      {&s16, 104, true, 0xFFFF, 1}, {&s8, 104, false, 0xFF, 0},      {&s16low, 104, false, 0xFFFF, 1},
      {&s16, 45, false, 0xFFC0, 96},  {&s8, 45, false, 0xFC, 4},        {&s16, 0, false, 0xFFFF, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    CSFile *cs = CSFileOpen(c.name->c_str(), c.level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(cs, nullptr);
    // The quality is the level's last two digits: 104 gives 4. Of the three files opened at 104,
    // only the 16-bit one at 22050 Hz gets a transform; 8-bit sound and 11025 Hz sound use the
    // coders instead.
    EXPECT_EQ(cs->quality, c.level % 100);
    EXPECT_EQ(cs->transform != nullptr, c.transform);
    EXPECT_EQ(cs->coders[0] != nullptr, !c.transform);
    if (!c.transform) {
      EXPECT_EQ(cs->delta_mask, c.mask);
      EXPECT_EQ(cs->exactness_threshold, c.threshold);
    }
    CSFileClose(cs);
  }
}

TEST(CompressedSound, LevelZeroChunksDecodeToTheInputExactly) {
  for (uint32_t channels : {1u, 2u}) {
    for (uint32_t bits : {8u, 16u}) {
      SCOPED_TRACE(channels * 100 + bits);
      const auto pcm = MakeSound(4000, channels, bits, 8000);
      const std::string name = WaveFile("exact.wav", pcm, 8000, channels, bits);
      CSFile *cs = CSFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
      ASSERT_NE(cs, nullptr);
      EXPECT_EQ(cs->length, pcm.size());
      // Each request covers 1000 sample frames, so four use up the 4000 and the other six must add
      // nothing. For 16-bit stereo that is 4000 bytes a request against 16000 in all.
      EXPECT_EQ(WriteAndDecode(cs, 1000 * channels * bits / 8, 10), pcm);
      EXPECT_EQ(cs->total_decoded_bytes, pcm.size());
      CSFileClose(cs);
    }
  }
}

TEST(CompressedSound, DelayLengthLoopAndRepeatShapeTheTrack) {
  const std::vector<uint8_t> pcm = {10, 20, 30, 40, 50, 60};  // 8-bit mono
  const std::string name = WaveFile("short.wav", pcm, 1000, 1, 8);
  const uint8_t q = 0x80;
  struct Case {
    const char *what;
    uint32_t loop, repeat, delay_ms, length_ms;
    std::vector<uint8_t> want;
  } cases[] = {
      {"delay", 0, 0, 3, 0, {q, q, q, 10, 20, 30}},  // the delay counts toward the input's length
      {"padded", 0, 0, 2, 10, {q, q, 10, 20, 30, 40, 50, 60, q, q}},
      {"looped", 1, 0, 0, 10, {10, 20, 30, 40, 50, 60, 10, 20, 30, 40}},
      {"repeated", 0, 1, 1, 4, {q, 10, 20, 30, q, 10, 20, 30, q, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CSFile *cs = CSFileOpen(name.c_str(), 0, c.loop, c.repeat, c.delay_ms, c.length_ms, 0, 0, 0, 0, 0, 0, 0, 0,
                            nullptr);
    ASSERT_NE(cs, nullptr);
    // At 1000 Hz one byte lasts a millisecond, and two requests of 5 cap the result at 10 bytes.
    // In the repeated row one pass is q, 10, 20, 30: the delay is played again on each pass, and
    // the cap cuts the third after two bytes. The delay row ends at 6, the input's own length.
    EXPECT_EQ(WriteAndDecode(cs, 5, 2), c.want);
    CSFileClose(cs);
  }
}

TEST(CompressedSound, HeaderlessInputPassesThroughUnchanged) {
  std::vector<uint8_t> pcm(300);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 13);
  const std::string path = Folder() + "/raw.pcm";
  WriteFile(path, pcm);
  char line[] = "/Y2 /D8000 /L5";
  uint32_t level = 0, p = 7, raw_format = 0, raw_offset = 0;
  CSFileCommandline(line, &level, &p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &raw_format, &raw_offset);
  EXPECT_EQ(level, 5u);
  EXPECT_EQ(p, 0u);
  CSFile *cs = CSFileOpen(path.c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, raw_format, raw_offset, nullptr);
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->pass_through, 1u);
  // Raw chunks have no decoded count, so the last argument makes the helper copy everything after
  // the length word. Three requests of 100 take all 300 bytes.
  EXPECT_EQ(WriteAndDecode(cs, 100, 3, true), pcm);
  CSFileClose(cs);
}

TEST(CompressedSound, TransformChunksCarryTheSound) {
  const auto pcm = MakeSound(22050, 2, 16, 22050);
  const std::string name = WaveFile("music.wav", pcm, 22050, 2, 16);
  CSFile *cs = CSFileOpen(name.c_str(), 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(cs, nullptr);
  ASSERT_NE(cs->transform, nullptr);
  const std::string path = Folder() + "/transform.bin";
  std::unique_ptr<ORVFile, FileCloser> out(ORVFileCreate(4096, path.c_str()));
  CSFileSetOutput(cs, out.get());
  uint32_t decoded = 0;
  // Each request is a tenth of a second, 8820 bytes, so twenty ask for twice the 88200 bytes
  // available and run the input dry.
  for (int i = 0; i < 20; ++i) decoded += CSFilePut(cs, 22050 * 4 / 10);
  EXPECT_EQ(cs->total_decoded_bytes, decoded);
  // The chunks are not decoded here; the checks rest on the writer's counters. Up to a tenth of
  // the input may stay undelivered, so more than 79380 bytes must be reported.
  EXPECT_GT(decoded, pcm.size() * 9 / 10);
  EXPECT_LT(cs->total_chunk_bytes, decoded / 3);
  CSFileClose(cs);
}

}  // namespace
}  // namespace encsound::testing
