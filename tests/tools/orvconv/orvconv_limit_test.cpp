// orvconv under a file-size limit (`ulimit -f`): every kind of output fails with one
// line and exit status 1, and leaves neither the output nor a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/media.h"
#include "tools/common/limited_run.h"

namespace {

namespace fs = std::filesystem;

void Put(std::vector<uint8_t> &v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

class OrvconvLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = orv::test::TempDir();
    // 10 frames of 160x120 and two seconds of 16-bit stereo sound at 22050 Hz.
    const std::string make = std::string(ORVPATTERN_PROGRAM) + " -W 160 -H 120 -n 10 -r 10 " + At("in.rawb") +
                             " >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const uint32_t bytes = 22050 * 4 * 2;
    std::vector<uint8_t> wav{'R', 'I', 'F', 'F'};
    Put(wav, 36 + bytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0});
    Put(wav, 22050, 4);
    Put(wav, 22050 * 4, 4);
    wav.insert(wav.end(), {4, 0, 16, 0, 'd', 'a', 't', 'a'});
    Put(wav, bytes, 4);
    for (uint32_t i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(i * 13 + (i >> 9)));
    std::ofstream(At("in.wav"), std::ios::binary).write(reinterpret_cast<const char *>(wav.data()), wav.size());
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string At(const std::string &name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(OrvconvLimit, EveryOutputFailsCleanly) {
  struct Case {
    const char *input;
    const char *output;
    rlim_t limit;  // below what the output needs
  };
  const Case cases[] = {
      {"in.rawb", "out.avi", 64 * 1024}, {"in.rawb", "out.flc", 32 * 1024}, {"in.rawb", "out.png", 2048},
      {"in.rawb", "out.vxr", 4096},      {"in.rawb", "out.zlm", 256},       {"in.wav", "out.wav", 64 * 1024},
  };
  for (const Case &c : cases) {
    // The limit leaves room for the one line of standard error.
    const orv::test::LimitedRun run = orv::test::RunWithFileLimit(
        std::string(ORVCONV_PROGRAM) + " " + At(c.input) + " " + At(c.output), c.limit, At("errors"));
    EXPECT_TRUE(run.exited) << c.output << ": ended by signal " << run.status;
    EXPECT_EQ(run.status, 1) << c.output << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind("orvconv: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    for (const auto &entry : fs::directory_iterator(folder_))
      EXPECT_NE(entry.path().filename().string().rfind("out", 0), 0u) << c.output << " left " << entry.path();
  }
  // Without the limit the same conversions succeed.
  const std::string avi = std::string(ORVCONV_PROGRAM) + " " + At("in.rawb") + " " + At("out.avi") + " >/dev/null";
  EXPECT_EQ(std::system(avi.c_str()), 0);
  EXPECT_EQ(std::vector<std::string>{"out.avi"}, [&] {
    std::vector<std::string> outputs;
    for (const auto &entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().rfind("out", 0) == 0) outputs.push_back(entry.path().filename());
    return outputs;
  }());
}

}  // namespace
