// The orvinfo program: options, one block per movie, JSON, and a damaged file among
// good ones giving one line on standard error and a failing status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "orvinfo/command_line.h"
#include "orvinfo_test_util.h"

namespace orvinfo::testing {
namespace {

// What one run left behind: the exit status, or -1 if it didn't exit normally, and the full text
// of both output streams.
struct ProgramRun {
  int status;
  std::string out, err;
};

// The shell splits args and applies the redirections, so neither the folder nor a movie path may
// contain spaces. Each run overwrites out.txt and err.txt, which is why their text is copied into
// the result.
ProgramRun RunOrvinfo(const std::string &dir, const std::string &args) {
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string command = std::string(ORVINFO_PROGRAM) + " " + args + " >" + out + " 2>" + err;
  // system() returns once the command has ended, so both files are complete when they are read.
  // Its result is a wait status and has to be unpacked before it can be compared with an exit
  // code.
  const int raw = std::system(command.c_str());
  const std::vector<uint8_t> o = ReadFile(out), e = ReadFile(err);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

TEST(OrvinfoOptions, ParsesJsonHelpVersionAndRefusesTheRest) {
  struct Case {
    std::vector<std::string> args;
    Parsed result;
    bool json;
    size_t files;
  };
  // The json and files columns are compared for kRun alone. An error must also leave a message.
  // The third case puts the switch after the file name, which has to work as well.
  const Case cases[] = {
      {{"a.vxr"}, Parsed::kRun, false, 1},
      {{"--json", "a.zlm", "b.vxr"}, Parsed::kRun, true, 2},
      {{"a.zlm", "--json"}, Parsed::kRun, true, 1},
      {{"--help"}, Parsed::kHelp, false, 0},
      {{"-V"}, Parsed::kVersion, false, 0},
      {{}, Parsed::kError, false, 0},
      {{"--loud", "a.vxr"}, Parsed::kError, false, 0},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args{"orvinfo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv;
    // argv points into the strings of args, so args must not change from here on. As in main(),
    // the program name comes first and a null pointer ends the list without being counted.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Settings s;
    std::string error;
    const std::string line = ::testing::PrintToString(c.args);
    ASSERT_EQ(ParseCommandLine(static_cast<int>(args.size()), argv.data(), s, error), c.result) << line;
    if (c.result == Parsed::kRun) {
      EXPECT_EQ(s.json, c.json) << line;
      EXPECT_EQ(s.files.size(), c.files) << line;
    } else if (c.result == Parsed::kError) {
      EXPECT_FALSE(error.empty()) << line;
    }
  }
}

class OrvinfoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = orv::test::TempDir();
    vexenc::Options o;
    o.frame_rate = -6667;
    o.track_info[2] = 0x40000000u | 0x20000000u | 11025;
    // The two empty lists put the chunks on track 2, the one set up above, so the report must show
    // the track's own number and not its place among the tracks present. Frames 2 and 5 carry no
    // sound. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(MakePaletteMovie(dir_ + "/a.vxr", o, 16, 8, 5, {{}, {}, {40, 0, 40, 40, 0}}), "");
    ZlmMovie m;
    m.video = {16, 8};
    m.key = {true, false};
    m.tracks = {{512, 0x80000000u | 0x40000000u | 32000, 3, {64, 0}}};
    WriteFile(dir_ + "/b.zlm", BuildZlm(m));
    // The magic is good but six bytes fall short of the 44-byte header, so the file is refused as
    // truncated and not as an unknown kind.
    WriteFile(dir_ + "/bad.zlm", {'Z', 'L', 'M', 'i', 0, 0});
  }
  std::string dir_;
};

TEST_F(OrvinfoProgram, PrintsEveryGoodFileAndOneErrorLineForTheBadOne) {
  // The bad file stands between the good ones, so finding b.zlm in the output shows that the
  // program carries on after an error.
  const ProgramRun r = RunOrvinfo(dir_, dir_ + "/a.vxr " + dir_ + "/bad.zlm " + dir_ + "/b.zlm");
  EXPECT_EQ(r.status, 1);
  // Comparing the whole text also proves that nothing else was written to standard error.
  EXPECT_EQ(r.err, "orvinfo: " + dir_ + "/bad.zlm: truncated compressed-video header\n");
  EXPECT_NE(r.out.find(dir_ + "/a.vxr\n  format:    palette video \"VXR4\"\n"), std::string::npos) << r.out;
  // 100000 / 6667 is 14.99925, printed with three decimals.
  EXPECT_NE(r.out.find("  rate:      14.999 frames/s (frame time 6667 x 10 us)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  track 2:   raw, 11025 Hz, 16 bits, mono"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir_ + "/b.zlm\n  format:    compressed video \"ZLMi\" (revision i)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  track 0:   id 3, transform, 32000 Hz, 16 bits, mono"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("bad.zlm"), std::string::npos);
}

TEST_F(OrvinfoProgram, JsonListsTheGoodFilesInOrder) {
  // The files are named in the reverse of alphabetical order, so a sorted list would fail the
  // position check below.
  const ProgramRun r = RunOrvinfo(dir_, "--json " + dir_ + "/b.zlm " + dir_ + "/a.vxr");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.front(), '[');
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "]\n");
  const size_t b = r.out.find("\"file\": \"" + dir_ + "/b.zlm\""), a = r.out.find("\"file\": \"" + dir_ + "/a.vxr\"");
  ASSERT_NE(b, std::string::npos) << r.out;
  ASSERT_NE(a, std::string::npos) << r.out;
  EXPECT_LT(b, a);
  EXPECT_NE(r.out.find("\"id\": 3, \"coding\": \"transform\", \"sample_rate\": 32000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"frame_time\": 6667, \"ring\": false"), std::string::npos) << r.out;
}

TEST_F(OrvinfoProgram, HelpVersionAndUsageErrors) {
  ProgramRun r = RunOrvinfo(dir_, "--help");
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match at the start alone, so this tests how the output begins.
  EXPECT_EQ(r.out.rfind("Usage: orvinfo", 0), 0u);
  r = RunOrvinfo(dir_, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("orvinfo (orvkit) ", 0), 0u);
  r = RunOrvinfo(dir_, "");
  // Status 2 is for a wrong command line, while a movie that can't be read gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no movie named"), std::string::npos);
  r = RunOrvinfo(dir_, dir_ + "/missing.vxr");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orvinfo: " + dir_ + "/missing.vxr: No such file or directory\n");
}

}  // namespace
}  // namespace orvinfo::testing
