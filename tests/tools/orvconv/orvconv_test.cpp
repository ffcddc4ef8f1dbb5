// orvconv as a user runs it: sound out of any input, refusals, no half-written files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/media.h"
#include "tools/common/program_run.h"

namespace {

using orv::test::Outcome;

// All the arguments travel in one string, so a value holding spaces brings its own quotes, as the
// switches in the first test do.
Outcome Orvconv(const std::string &arguments) {
  return orv::test::RunProgram(ORVCONV_PROGRAM, arguments, orv::test::TempDir() + "/stderr");
}

// A file that can't be opened reads as an empty vector, which is how the tests below check that an
// output or its .tmp file holds nothing.
std::vector<uint8_t> Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Appends the low n bytes of x, lowest first: Put(v, 0x1234, 2) adds 34 12. n must not exceed 4,
// the width of x.
void Put(std::vector<uint8_t> &v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Builds a 44-byte PCM header followed by the samples. The RIFF size leaves out its own first 8
// bytes, hence 36 plus the data. No pad byte is added, so pcm should have an even length.
std::vector<uint8_t> Wave(uint32_t rate, uint32_t channels, uint32_t bits, const std::vector<uint8_t> &pcm) {
  std::vector<uint8_t> w{'R', 'I', 'F', 'F'};
  Put(w, 36 + static_cast<uint32_t>(pcm.size()), 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(w, 16, 4);
  Put(w, 1, 2);
  Put(w, channels, 2);
  Put(w, rate, 4);
  Put(w, rate * channels * bits / 8, 4);
  Put(w, channels * bits / 8, 2);
  Put(w, bits, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put(w, static_cast<uint32_t>(pcm.size()), 4);
  w.insert(w.end(), pcm.begin(), pcm.end());
  return w;
}

class OrvconvSound : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = orv::test::TempDir();
    pcm_.resize(8000 * 2);
    // 8000 stereo frames of one byte per sample make one second. Without i >> 7 the pattern would
    // repeat after 256 bytes, and a slice cut 128 frames off would still match.
    for (size_t i = 0; i < pcm_.size(); ++i) pcm_[i] = static_cast<uint8_t>(i * 5 + (i >> 7));
    input_ = folder_ + "/in.wav";
    const auto bytes = Wave(8000, 2, 8, pcm_);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program opens it.
    std::ofstream(input_, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }
  std::string folder_, input_;
  std::vector<uint8_t> pcm_;
};

TEST_F(OrvconvSound, WritesTheSoundConvertedByTheSwitches) {
  const std::string out = folder_ + "/out.wav";
  const Outcome run = Orvconv("--sound-switches '/C1 /B16 /S250 /E500' " + input_ + " " + out);
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto bytes = Bytes(out);
  ASSERT_EQ(bytes.size(), 44u + 2000 * 2);  // a quarter second, 16-bit mono
  std::vector<uint8_t> want;
  // At 8000 Hz, 250 ms is frame 2000 and 500 ms is frame 4000, which is excluded.
  for (size_t frame = 2000; frame < 4000; ++frame) {
    // 8-bit WAV samples are unsigned around 128. Frame 2000 holds 63 and 68, giving -16640 and
    // -15360, whose mean is -16000. Both terms are multiples of 256, so halving the sum never
    // rounds.
    const int left = (pcm_[2 * frame] - 128) * 256, right = (pcm_[2 * frame + 1] - 128) * 256;
    Put(want, static_cast<uint16_t>(static_cast<int16_t>((left + right) / 2)), 2);
  }
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), want);
  EXPECT_EQ(Bytes(out + ".tmp").size(), 0u);
}

TEST_F(OrvconvSound, FailuresNameTheFileAndLeaveNothing) {
  const std::string out = folder_ + "/never.wav";
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {folder_ + "/missing.wav " + out, "missing.wav: Error opening the audio input file."},
      {input_ + " " + folder_ + "/out.xyz", "out.xyz: no writer for '.xyz' output"},
      {input_ + " " + input_, "Output filename must be different than the input filename."},
  };
  for (const Case &c : cases) {
    const Outcome run = Orvconv(c.arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(Bytes(out).size(), 0u);
    EXPECT_EQ(Bytes(out + ".tmp").size(), 0u);
  }
}

// The four bytes of "keep" show whether the refused run touched the file. With -y and no switches
// the sound keeps its format, so the new size is 44 + 16000.
TEST_F(OrvconvSound, AnExistingOutputIsKeptWithoutATerminalUnlessTold) {
  const std::string out = folder_ + "/kept.wav";
  std::ofstream(out) << "keep";
  Outcome run = Orvconv(input_ + " " + out);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(Bytes(out).size(), 4u);
  run = Orvconv("-y " + input_ + " " + out);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Bytes(out).size(), 44u + pcm_.size());
}

}  // namespace
