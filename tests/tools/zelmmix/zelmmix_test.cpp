// zelmmix as a user runs it: WAV files as new or replacing tracks, removals, delay,
// rate and offset, the input's own name as output, refusals that write nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mix_test_util.h"
#include "sample_movies.h"
#include "support/media.h"
#include "tools/common/limited_run.h"
#include "tools/common/program_run.h"
#include "zelmmix/command_line.h"

namespace zelm::testing {
namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kFrames = 12;  // one second at 12 per second
// The sample movie's own track. Ids of added tracks are expected to continue from here with 2 and
// 3.
constexpr uint32_t kMovieTrackId = 1;

using orv::test::Outcome;

// Appends the low n bytes of x, least significant first; n is at most 4.
void Put(std::vector<uint8_t> &v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Wraps samples as a mono 16-bit PCM WAV at kRate. For one second that is 22050 samples, 44100
// data bytes and a RIFF size of 44136.
std::vector<uint8_t> Wave(const std::vector<int16_t> &samples) {
  std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
  const auto bytes = static_cast<uint32_t>(2 * samples.size());
  Put(w, 36 + bytes, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(w, 16, 4);
  Put(w, 1, 2);
  Put(w, 1, 2);
  Put(w, kRate, 4);
  Put(w, 2 * kRate, 4);
  Put(w, 2, 2);
  Put(w, 16, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put(w, bytes, 4);
  for (int16_t s : samples) Put(w, static_cast<uint16_t>(s), 2);
  return w;
}

// One second of a tone, as long as the sample movie, with a peak of 8000 so that it stays well
// inside the 16-bit range.
std::vector<int16_t> Sine(double hz) {
  std::vector<int16_t> pcm(kRate);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / kRate));
  return pcm;
}

// Writes a fresh movie and two tones before each test, so a test may overwrite input_. The copies
// in movie_, low_ and high_ stay in memory as the reference for what the program produced.
class Zelmmix : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = orv::test::TempDir();
    input_ = folder_ + "/in.zlm";
    output_ = folder_ + "/out.zlm";
    MovieSpec spec;
    spec.rate_num = 12;
    movie_ = MixedMovie(5, spec, kFrames, true);  // one track, id 1
    ASSERT_TRUE(WriteFile(input_, movie_));
    low_ = Sine(330);
    high_ = Sine(880);
    ASSERT_TRUE(WriteFile(folder_ + "/low.wav", Wave(low_)));
    ASSERT_TRUE(WriteFile(folder_ + "/high.wav", Wave(high_)));
  }
  Outcome Run(const std::string &arguments) {
    return orv::test::RunProgram(ZELMMIX_PROGRAM, arguments, folder_ + "/stderr");
  }
  std::string Wav(const char *name) const { return folder_ + "/" + name + ".wav"; }

  std::string folder_, input_, output_;
  std::vector<uint8_t> movie_;
  std::vector<int16_t> low_, high_;
};

// Checks that the pictures and the speed came through unchanged. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void ExpectVideoOf(const std::vector<uint8_t> &input, const Parsed &out) {
  const Parsed in = Parse(input);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.video, in.video);
  // Cross-multiplying compares the rates as fractions, so 12/1 and 24/2 would count as equal.
  EXPECT_EQ(out.header.rate_num * in.header.rate_den == in.header.rate_num * out.header.rate_den, true);
}

TEST_F(Zelmmix, AFileSizeLimitIsAnOrdinaryFailure) {
  // The result would hold the whole input movie and one more track, so a limit of half the input's
  // size is sure to stop the write.
  const orv::test::LimitedRun run = orv::test::RunWithFileLimit(
      std::string(ZELMMIX_PROGRAM) + " --add " + Wav("low") + " " + input_ + " " + output_, movie_.size() / 2,
      folder_ + "/errors");
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("zelmmix: ", 0), 0u) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_FALSE(std::ifstream(output_).good());
  EXPECT_FALSE(std::ifstream(output_ + ".tmp").good());
}

TEST_F(Zelmmix, TracksAreAddedReplacedAndRemovedWithTheVideoUnchanged) {
  // An added track is expected one past the movie's highest id even when that track is removed in
  // the same run: removing 1 and adding a tone gives id 2. A replacement keeps the id it replaces.
  struct Case {
    std::string options;
    std::vector<uint32_t> ids;
    std::vector<const std::vector<int16_t> *> sound;  // per track: the WAV it holds, or null (kept)
  } cases[] = {
      {"--add " + Wav("low"), {kMovieTrackId, 2}, {nullptr, &low_}},
      {"--add " + Wav("low") + " --add " + Wav("high"), {kMovieTrackId, 2, 3}, {nullptr, &low_, &high_}},
      {"--replace 1=" + Wav("high"), {kMovieTrackId}, {&high_}},
      {"--remove 1 --add " + Wav("low"), {2}, {&low_}},
      {"--remove 1", {}, {}},
  };
  // The cases share one output name, so from the second on the program also has to replace an
  // existing file.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    const Outcome run = Run(c.options + " " + input_ + " " + output_);
    ASSERT_EQ(run.status, 0) << run.errors;
    const Parsed out = Parse(ReadBytes(output_));
    ExpectVideoOf(movie_, out);
    EXPECT_EQ(out.tracks.id, c.ids);
    for (size_t t = 0; t < c.sound.size(); ++t)
      if (c.sound[t]) {
        // DecodeTrack takes the position in the movie, not the id: after the removal, id 2 is
        // track 0. The coding is lossy, so the tone is compared by signal-to-noise ratio; 15 dB
        // allows an error with about 1/32 of the signal's power.
        EXPECT_GT(SnrDb(*c.sound[t], DecodeTrack(output_, static_cast<uint32_t>(t))), 15.0) << t;
      }
  }
}

TEST_F(Zelmmix, DelayRateOffsetAndTheInputsOwnName) {
  // Delay: a quarter second of silence, in milliseconds or in frames (3 at 12 fps).
  for (const char *delay : {"--delay-ms 250", "--delay-frames 3"}) {
    SCOPED_TRACE(delay);
    // Both options must mean the same: 3 frames at 12 per second are 250 ms.
    const Outcome run = Run(std::string(delay) + " --add " + Wav("low") + " " + input_ + " " + output_);
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto decoded = DecodeTrack(output_, 1);
    // 250 ms at 22050 Hz is 5512 samples. Looking at the first 4000 keeps clear of the tone's
    // onset, where lossy coding may spread some sound into the silence.
    EXPECT_LT(MeanLevel(decoded, 0, 4000), 4.0);
    std::vector<int16_t> want(5512, 0);
    // The tone's last 5512 samples are left out, so the expected sound is still exactly one second
    // long.
    want.insert(want.end(), low_.begin(), low_.end() - 5512);
    EXPECT_GT(SnrDb(want, decoded), 15.0);
  }
  // Rate alone: the movie is retimed and keeps its tracks.
  Outcome run = Run("--rate 30000/1001 " + input_ + " " + output_);
  ASSERT_EQ(run.status, 0) << run.errors;
  Parsed out = Parse(ReadBytes(output_));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.header.rate_num, 30000u);
  EXPECT_EQ(out.header.rate_den, 1001u);
  EXPECT_EQ(out.tracks.id, (std::vector<uint32_t>{kMovieTrackId}));
  // Retiming must leave the coded frames as they were; just the rate in the header differs.
  EXPECT_EQ(out.video, Parse(movie_).video);
  // A movie inside a larger file.
  std::vector<uint8_t> larger(333 + movie_.size(), 0x77);
  // The movie starts at byte 333, which is not a multiple of four, among filler bytes.
  std::copy(movie_.begin(), movie_.end(), larger.begin() + 333);
  ASSERT_TRUE(WriteFile(folder_ + "/larger.bin", larger));
  run = Run("--offset 333 --remove 1 " + folder_ + "/larger.bin " + output_);
  ASSERT_EQ(run.status, 0) << run.errors;
  out = Parse(ReadBytes(output_));
  // The output is parsed from its own start, so the filler must be gone and the offset must not
  // carry over.
  ExpectVideoOf(movie_, out);
  EXPECT_TRUE(out.tracks.id.empty());
  // Over the input itself.
  run = Run("--add " + Wav("high") + " " + input_ + " " + input_);
  ASSERT_EQ(run.status, 0) << run.errors;
  // The file now holds the result, so the comparison uses movie_, the original bytes kept in
  // memory.
  out = Parse(ReadBytes(input_));
  ExpectVideoOf(movie_, out);
  EXPECT_EQ(out.tracks.id, (std::vector<uint32_t>{kMovieTrackId, 2}));
  EXPECT_FALSE(Exists(input_ + ".tmp"));
}

TEST_F(Zelmmix, RefusalsSayOneLineAndWriteNothing) {
  // Status 1 means that a file could not be used, status 2 that the command line made no sense. In
  // the first case a WAV stands where the movie belongs; in the fourth the output folder does not
  // exist.
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"--add " + Wav("low") + " " + Wav("high") + " " + output_, 1, "high.wav: Input file isn't a Zelm file."},
      {"--remove 1 " + folder_ + "/missing.zlm " + output_, 1, "missing.zlm: Couldn't open input Zelm file."},
      {"--add " + folder_ + "/missing.wav " + input_ + " " + output_, 1, "missing.wav"},
      {"--add " + Wav("low") + " " + input_ + " " + folder_ + "/none/out.zlm", 1, "Couldn't create temporary file."},
      {"--replace 1 " + input_ + " " + output_, 2, "bad replacement"},
      {"--delay-ms 5 --delay-frames 2 " + input_ + " " + output_, 2, "one delay"},
      {"--rate 0 " + input_ + " " + output_, 2, "bad rate"},
      {input_, 2, "an input and an output name are needed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // The single-line rule is checked for file failures; for command-line errors the test looks
    // just for the message.
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
    EXPECT_FALSE(Exists(output_));
    EXPECT_FALSE(Exists(output_ + ".tmp"));
  }
}

// Decimals become fractions in lowest terms: 12.5 is 125/10 and so 25/2, while 2997/100 has no
// common factor. A zero rate, a zero denominator, other text and an empty string are refused.
TEST(ZelmmixRate, RatesAreReducedFractions) {
  struct Case {
    const char *text;
    bool ok;
    uint32_t num, den;
  } cases[] = {{"15", true, 15, 1},          {"29.97", true, 2997, 100}, {"30000/1001", true, 30000, 1001},
               {"12.5", true, 25, 2},        {"24/2", true, 12, 1},      {"0", false, 0, 0},
               {"1/0", false, 0, 0},         {"x", false, 0, 0},         {"", false, 0, 0}};
  for (const Case &c : cases) {
    uint32_t num = 0, den = 0;
    EXPECT_EQ(zelmmix::ParseRate(c.text, num, den), c.ok) << c.text;
    // For refused text the two results are not looked at, so the zeros in the table are
    // placeholders.
    if (c.ok) {
      EXPECT_EQ(num, c.num) << c.text;
      EXPECT_EQ(den, c.den) << c.text;
    }
  }
}

}  // namespace
}  // namespace zelm::testing
