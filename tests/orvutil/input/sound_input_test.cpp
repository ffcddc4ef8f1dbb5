// SFile on headerless PCM, WAV and list input: pass-through, conversion, trimming.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "orvutil.h"
#include "support/media.h"

namespace {

// Writes small sound files byte by byte, reads them back through SFile and compares the result
// with values worked out here. WaveBytes builds a WAV image from a layout and sample bytes, Write
// stores it in a folder shared by the whole process, and ReadAll drains the opened file.
// Unconverted reads must return the stored bytes, while conversions are checked against a second
// implementation or values computed by hand. Error texts are gathered in a global list, which a
// test clears before it opens a file it expects to fail.
struct Layout {
  uint32_t rate, channels, bits;
};

// WAV numbers are stored low byte first; bits above the sixteenth are dropped.
void Put16(std::string &out, uint32_t v) { out.push_back(static_cast<char>(v)), out.push_back(static_cast<char>(v >> 8)); }
void Put32(std::string &out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A WAV file with the given format chunk tag (1 PCM, 0xFFFE extensible).
std::string WaveBytes(const Layout &l, const std::vector<uint8_t> &data, uint16_t tag = 1, uint32_t data_claim = 0) {
  std::string fmt;
  Put16(fmt, tag);
  Put16(fmt, static_cast<uint16_t>(l.channels));
  Put32(fmt, l.rate);
  // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 2 * 16 / 8 = 176400.
  Put32(fmt, l.rate * l.channels * l.bits / 8);
  Put16(fmt, static_cast<uint16_t>(l.channels * l.bits / 8));
  Put16(fmt, static_cast<uint16_t>(l.bits));
  if (tag == 0xFFFE) {
    // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
    // subformat make 22.
    Put16(fmt, 22);
    Put16(fmt, static_cast<uint16_t>(l.bits));
    // The channel mask: 3 is front left and front right, 4 is front centre.
    Put32(fmt, l.channels == 2 ? 3 : 4);
    Put16(fmt, 1);  // the PCM subformat's first bytes
    // Fills the subformat to 16 bytes after its 2-byte tag.
    fmt.append(14, '\x10');
  }
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  // An odd-sized chunk before the data makes the reader walk the chunks and step over the padding
  // byte, instead of expecting samples right after the format.
  body += "LIST";
  Put32(body, 3);
  body += "abc";
  body.push_back('\0');  // odd chunks are padded
  body += "data";
  // A non-zero claim replaces the true size, so a test can announce more data than it stores.
  Put32(body, data_claim ? data_claim : static_cast<uint32_t>(data.size()));
  body.append(data.begin(), data.end());
  std::string file = "RIFF";
  // The RIFF size counts everything after itself, starting with WAVE, so the body has to be
  // complete first.
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// The folder is created on first use and then shared, so writing a name again replaces the earlier
// file.
const std::string &Folder() {
  static const std::string folder = orv::test::TempDir();
  return folder;
}

std::string Write(const std::string &name, const std::string &bytes) {
  const std::string path = Folder() + "/" + name;
  // The stream is a temporary that closes here, so the file is complete when the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<uint8_t> Samples(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> data(bytes);
  uint32_t x = seed;
  // A linear congruential generator that wraps at 32 bits. The top byte is taken because the low
  // bits of such a generator repeat after short periods. Equal seeds give equal bytes.
  for (auto &b : data) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return data;
}

std::vector<uint8_t> ReadAll(SFile *f, uint32_t chunk = 1000) {
  std::vector<uint8_t> out, buffer(chunk);
  while (uint32_t n = SFileGet(f, buffer.data(), chunk)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

std::vector<std::string> g_messages;
uint8_t Collect(const char *text, int32_t kind) {
  // Keeps kind 2 alone, and turns a null text into an empty string because std::string must not be
  // built from null.
  if (kind == 2) g_messages.push_back(text ? text : "");
  return 0;
}

TEST(SoundInput, EveryWaveLayoutPassesThroughSampleExact) {
  const Layout layouts[] = {{11025, 1, 8}, {22050, 2, 8}, {16000, 1, 16}, {44100, 2, 16}};
  for (const Layout &l : layouts) {
    for (uint16_t tag : {uint16_t{1}, uint16_t{0xFFFE}}) {
      SCOPED_TRACE(l.rate * 10 + tag);
      // A tenth of a second: 22050 Hz in 8-bit stereo gives 2205 * 2 = 4410 bytes.
      const auto data = Samples(l.rate / 10 * l.channels * l.bits / 8, l.rate);
      const std::string path = Write("layout.wav", WaveBytes(l, data, tag));
      SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
      ASSERT_NE(f, nullptr);
      EXPECT_STREQ(f->kind_name, "Wave");
      EXPECT_EQ(f->source_rate, l.rate);
      EXPECT_EQ(f->bytes_per_frame, l.channels * l.bits / 8);
      EXPECT_EQ(f->total, data.size());
      EXPECT_EQ(ReadAll(f), data);
      EXPECT_EQ(f->end_reached, 1u);
      SFileReset(f);
      // 333 is not a multiple of the 2-byte or 4-byte frames, so the joined result must not depend
      // on the size of the requests.
      EXPECT_EQ(ReadAll(f, 333), data);
      SFileClose(f);
    }
  }
}

TEST(SoundInput, ANameWithoutExtensionOpensTheWaveFile) {
  const auto data = Samples(800, 1);
  const std::string path = Write("song.wav", WaveBytes({8000, 1, 8}, data));
  // Drops the four characters of ".wav"; the opened file must report the completed name.
  const std::string bare = path.substr(0, path.size() - 4);
  SFile *f = SFileOpen(bare.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->name), path);
  SFileClose(f);
}

TEST(SoundInput, RefusedWavesFallThroughToTheLastKindsMessage) {
  const auto data = Samples(800, 2);
  // The last case keeps 30 bytes. The format fields start at byte 20, so 10 of their 16 bytes are
  // left.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"compressed", WaveBytes({8000, 1, 8}, data, 2)},
      {"zero rate", WaveBytes({0, 1, 8}, data)},
      {"zero channels", WaveBytes({8000, 0, 8}, data)},
      {"three channels", WaveBytes({8000, 3, 16}, data)},
      {"24-bit", WaveBytes({8000, 2, 24}, data)},
      {"cut header", WaveBytes({8000, 1, 8}, data).substr(0, 30)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_messages.clear();
    const std::string path = Write("refused.wav", c.bytes);
    EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
    // Stops the test here if there is no message, since back() on an empty vector is undefined.
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), "Error opening the audio input file.");
  }
}

TEST(SoundInput, ADataChunkLongerThanTheFileEndsWithTheFile) {
  const auto data = Samples(1001, 3);
  // The header claims 1 GiB for 1001 bytes of 16-bit mono, so the odd last byte is half a sample
  // and is left out of the total.
  const std::string path = Write("long.wav", WaveBytes({8000, 1, 16}, data, 1, 1u << 30));
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->total, 1000u);  // whole frames of what is there
  EXPECT_EQ(ReadAll(f), std::vector<uint8_t>(data.begin(), data.begin() + 1000));
  SFileClose(f);
}

// The reader's arithmetic written out directly: 16-bit range values, averages when
// going down, 10-bit fixed-point steps when going up.
std::vector<int32_t> Expected8BitMono(const std::vector<uint8_t> &src, uint32_t from, uint32_t to) {
  std::vector<int32_t> v;
  // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  for (uint8_t b : src) v.push_back((b - 128) * 256);
  std::vector<int32_t> out;
  if (to < from) {
    size_t r = 0;
    for (uint64_t c = 1; r < v.size(); ++c) {
      int64_t sum = 0, n = 0;
      // Takes samples until the scaled position reaches output c. From 22050 to 8000 Hz, 8000 * 3
      // / 22050 is the first quotient to reach 1, so the first output averages 3 samples; the
      // fifth averages just 2. The body runs at least once, so n is never zero in the division.
      do {
        sum += v[r++];
        ++n;
      } while (r < v.size() && uint64_t{to} * r / from < c);
      out.push_back(static_cast<int32_t>(sum / n));
    }
  } else {
    size_t r = 1;
    // Held values and steps carry 10 fraction bits. Both start at zero, so outputs before the
    // first source sample is due are 0. From 22050 to 44100 Hz the results are 0, v0, (v0 + v1) /
    // 2, v1 and so on, apart from rounding.
    int32_t next = v[0], held = 0, step = 0;
    for (uint64_t c = 1;; ++c) {
      if (c >= uint64_t{to} * r / from) {
        // On a source sample's own position its exact value replaces the running sum, so rounding
        // errors in the steps do not pile up.
        held = next * 1024;
        // The last sample has nothing to move towards, so the output ends before it is emitted.
        if (r >= v.size()) break;
        const int32_t fresh = v[r++];
        const int64_t distance = static_cast<int64_t>(uint64_t{to} * r / from) - static_cast<int64_t>(c);
        if (distance) step = static_cast<int32_t>((int64_t{fresh} - next) * 1024 / distance);
        next = fresh;
      } else {
        held += step;
      }
      out.push_back(held / 1024);
    }
  }
  return out;
}

TEST(SoundInput, RateConversionFollowsTheAveragingAndInterpolationRules) {
  const auto src = Samples(2205, 4);
  const std::string path = Write("mono22.wav", WaveBytes({22050, 1, 8}, src));
  for (uint32_t to : {11025u, 8000u, 44100u, 48000u}) {
    SCOPED_TRACE(to);
    SFile *f = SFileOpen(path.c_str(), to, 16, 1, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(f, nullptr);
    // 154 bytes are 77 samples of 16 bits, an odd count that puts request borders in the middle of
    // conversion steps.
    const auto got = ReadAll(f, 2 * 77);
    const auto want = Expected8BitMono(src, 22050, to);
    // Ensures that the loop below stays inside want. The next check lets the reader stop up to two
    // samples before the model.
    ASSERT_GE(want.size(), got.size() / 2);
    ASSERT_GE(got.size() / 2 + 2, want.size());
    for (size_t i = 0; i < got.size() / 2; ++i) {
      // The bytes are joined low first, and the cast to 16 bits restores the sign.
      ASSERT_EQ(static_cast<int16_t>(got[2 * i] | got[2 * i + 1] << 8), want[i]) << i;
    }
    SFileClose(f);
  }
}

TEST(SoundInput, StereoToMonoAnd16To8Bit) {
  std::vector<uint8_t> src;
  const int16_t pairs[][2] = {{1000, -1000}, {300, 301}, {-32768, 32767}, {-255, -255}};
  for (auto &p : pairs) {
    for (int16_t s : p) src.push_back(static_cast<uint8_t>(s)), src.push_back(static_cast<uint8_t>(s >> 8));
  }
  const std::string path = Write("stereo16.wav", WaveBytes({8000, 2, 16}, src));
  // The numbers after the path are rate, bits and channels; a rate of 0 keeps the source's.
  SFile *f = SFileOpen(path.c_str(), 0, 8, 1, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  // (l + r) / 2, then / 256 + 128, each truncating toward zero.
  EXPECT_EQ(ReadAll(f), (std::vector<uint8_t>{128, 129, 128, 128}));
  SFileClose(f);
}

TEST(SoundInput, TrimmingInMilliseconds) {
  const auto data = Samples(8000 * 2 * 2, 5);  // two seconds of 16-bit mono at 8 kHz
  const std::string path = Write("two.wav", WaveBytes({8000, 1, 16}, data));
  struct Case {
    int32_t start, end;
    // At 16000 bytes a second, 250 ms is byte 4000. An end of 0 means the end of the file, and
    // negative times count here as the same number of milliseconds. Equal start and end give an
    // empty range.
    size_t from, bytes;
  } cases[] = {{1000, 0, 16000, 16000}, {0, 500, 0, 8000}, {-250, -750, 4000, 8000}, {250, 250, 4000, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    SFile *f = SFileOpen(path.c_str(), 0, 0, 0, c.start, c.end, 0, 0, 0, nullptr);
    // An empty range still opens; it simply delivers no bytes.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->total, c.bytes);
    EXPECT_EQ(ReadAll(f), std::vector<uint8_t>(data.begin() + c.from, data.begin() + c.from + c.bytes));
    SFileClose(f);
  }
}

TEST(SoundInput, HeaderlessInputFromTheCommandLinesFormatWord) {
  char line[] = "/Y4 /D22050 /K10 /R11025";
  uint32_t rate = 0, format = 0, offset = 0;
  SFileCommandLine(line, &rate, nullptr, nullptr, nullptr, nullptr, nullptr, &format, &offset);
  // The low three bits hold 3 for /Y4 and the rate from /D starts at bit 3: 3 + 8 * 22050 =
  // 176403.
  EXPECT_EQ(format, 3u + 8u * 22050u);
  EXPECT_EQ(offset, 10u);
  EXPECT_EQ(rate, 11025u);
  char plain[] = "/Y9 /D22050";
  SFileCommandLine(plain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &format, &offset);
  // The variable still held the first line's value, so this also shows that /Y9 writes 0 and does
  // not leave it alone.
  EXPECT_EQ(format, 0u);

  const auto data = Samples(410, 6);
  const std::string path = Write("raw.pcm", std::string(data.begin(), data.end()));
  // The same format word describes the raw file, and 10 is the number of bytes to skip. The 400
  // bytes left are 100 frames of 4 bytes.
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 3u + 8u * 22050u, 10, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->source_rate, 22050u);
  EXPECT_EQ(f->source_bytes_per_frame, 4u);
  EXPECT_EQ(ReadAll(f), std::vector<uint8_t>(data.begin() + 10, data.end()));
  SFileClose(f);
}

TEST(SoundInput, AListReadsItsNumberedSequenceInTurn) {
  std::vector<uint8_t> all;
  for (int i = 1; i <= 3; ++i) {
    // Lengths of 100, 200 and 300 bytes with a seed for each make a swapped or skipped file show
    // up.
    const auto data = Samples(100u * static_cast<size_t>(i), static_cast<uint32_t>(i));
    Write("take0" + std::to_string(i) + ".wav", WaveBytes({8000, 1, 8}, data));
    all.insert(all.end(), data.begin(), data.end());
  }
  // The comment and the blank line must be passed over, and the question marks stand for the
  // two-digit numbers 01 to 03.
  const std::string list = Write("takes.lst", "# three takes\n\n" + Folder() + "/take??.wav*1-3\n");
  SFile *f = SFileOpen(list.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->kind_name, "List");
  EXPECT_EQ(f->total, all.size());
  // Requests of 64 bytes do not end where the first file does, at byte 100, so the change of file
  // falls inside a request's span.
  EXPECT_EQ(ReadAll(f, 64), all);
  SFileReset(f);
  EXPECT_EQ(ReadAll(f, 64), all);
  SFileClose(f);

  g_messages.clear();
  const std::string empty = Write("empty.lst", "# nothing\n");
  EXPECT_EQ(SFileOpen(empty.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &Collect), nullptr);
  // Comparing the whole vector also requires that this is the only error reported.
  EXPECT_EQ(g_messages, std::vector<std::string>{"No files in the list file."});
}

TEST(SoundInput, ProgressIsReportedFirstWithKindOne) {
  // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
  // It is cleared for the case that the test runs more than once in a process.
  static std::vector<std::pair<std::string, int32_t>> seen;
  seen.clear();
  // Progress counts what has been read from the source: 16384 bytes at a time here.
  const std::string path = Write("progress.wav", WaveBytes({8000, 1, 8}, Samples(32768, 7)));
  SFile *f = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, [](const char *text, int32_t kind) -> uint8_t {
    seen.emplace_back(text, kind);
    return 0;
  });
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> buffer(16384);
  // Each report shows the state before its own read: 0 of 32768 bytes at first, then 16384 of
  // 32768, or 50%.
  SFileGet(f, buffer.data(), 16384);
  SFileGet(f, buffer.data(), 16384);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("Processing sound data (0%)..."), 1));
  EXPECT_EQ(seen[1], std::make_pair(std::string("Processing sound data (50%)..."), 0));
  SFileClose(f);
}

}  // namespace
