// Where the movie goes: names as long as the system takes, one atomic replacement of
// the old file, and failures that name the output and the reason and leave nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "vexenc_test_util.h"

namespace vexenc::testing {
namespace {

constexpr uint32_t kW = 32, kH = 16;

// Runs vexconv through the shell, with `limits` (shell commands) first; its messages
// go to `messages`. The exit status, or -1 when it did not exit.
int RunLimited(const std::string &limits, const std::string &args, const std::string &messages) {
  const std::string command =
      "sh -c '" + limits + " exec " + std::string(VEXCONV_PROGRAM) + " --verify " + args + "' >/dev/null 2>" + messages;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FirstLine(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A raw frame file of the test movie.
std::string SaveRaw(const std::string &path, const std::vector<Picture> &movie) {
  std::vector<uint8_t> b{'R', 'A', 'W', 'B'};
  const auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(static_cast<uint32_t>(movie.size()));
  u32(kW);
  u32(kH);
  u32(0);
  for (const Picture &p : movie) {
    u32(0);
    b.insert(b.end(), p.palette.begin(), p.palette.end());
    u32(1);
    b.insert(b.end(), p.pixels.begin(), p.pixels.end());
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
  return path;
}

TEST(Output, NamesLongerThanTheFileRecordWork) {
  const auto movie = MakeMovie(kW, kH, 3);
  const std::string base = orv::test::TempDir();
  const std::string short_path = base + "/short.vxr";
  ASSERT_EQ(Encode(movie, kW, kH, Options{}, short_path), "");
  std::string dir = base;
  for (int i = 0; i < 4; ++i) dir += "/" + std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir);
  const std::string long_path = dir + "/" + std::string(200, 'm') + ".vxr";
  ASSERT_GT(long_path.size(), 400u);
  ASSERT_EQ(Encode(movie, kW, kH, Options{}, long_path), "");
  EXPECT_EQ(ReadAll(long_path), ReadAll(short_path));
  EXPECT_EQ(Names(dir).size(), 1u);
  // vexconv too, from and to long names.
  const std::string raw = SaveRaw(dir + "/" + std::string(150, 'r') + ".raw", movie);
  const std::string out = dir + "/" + std::string(180, 'o') + ".vxr";
  ASSERT_EQ(RunLimited("", raw + " " + out, base + "/messages"), 0) << FirstLine(base + "/messages");
  EXPECT_EQ(ReadAll(out), ReadAll(short_path));
}

TEST(Output, FailuresNameTheOutputAndKeepTheOldMovie) {
  const auto movie = MakeMovie(kW, kH, 3);
  const std::string dir = orv::test::TempDir();
  const std::string out = dir + "/out.vxr", messages = orv::test::TempDir() + "/messages";
  const std::string raw = SaveRaw(orv::test::TempDir() + "/in.raw", movie);
  ASSERT_EQ(RunLimited("", raw + " " + out, messages), 0);
  const auto before = ReadAll(out);

  // The disk fills up while the movie is written: a child process with a file size
  // limit (its signal ignored, so writes fail with EFBIG) set after the frames are in.
  {
    const auto big = MakeMovie(64, 64, 3);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      std::string error;
      auto enc = Encoder::Create(Options{}, 64, 64, error);
      for (const Picture &p : big) enc->AddFrame(p.pixels, p.palette);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      const std::string text = enc->Write(out) ? "written" : enc->error();
      (void)!write(pipe_ends[1], text.data(), text.size());
      _exit(0);
    }
    close(pipe_ends[1]);
    std::string text(256, '\0');
    const ssize_t n = read(pipe_ends[0], text.data(), text.size());
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(text, "cannot write " + out + ": File too large");
    EXPECT_EQ(ReadAll(out), before);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"out.vxr"});
  }
  // The same in vexconv, whichever file meets the limit first.
  ASSERT_EQ(RunLimited("trap \"\" XFSZ; ulimit -f 2;", raw + " " + out, messages), 1);
  EXPECT_NE(FirstLine(messages).find("File too large"), std::string::npos) << FirstLine(messages);
  EXPECT_EQ(ReadAll(out), before);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.vxr"});

  // The name is taken by a directory that cannot be replaced.
  const std::string taken = dir + "/taken.vxr";
  std::filesystem::create_directories(taken + "/inside");
  std::string error;
  auto enc = Encoder::Create(Options{}, kW, kH, error);
  ASSERT_TRUE(enc->AddFrame(movie[0].pixels, movie[0].palette));
  EXPECT_FALSE(enc->Write(taken));
  EXPECT_EQ(enc->error().rfind("cannot replace " + taken + ": ", 0), 0u) << enc->error();
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"out.vxr", "taken.vxr"}));
}

}  // namespace
}  // namespace vexenc::testing
