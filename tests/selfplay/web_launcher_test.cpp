// The launcher a click on the closing movie starts: found on PATH, given the address
// as one argument untouched by any shell, not waited for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/web_launcher.h"
#include "selfplay/child_process.h"
#include "support/media.h"

namespace orv::platform {
namespace {

class WebLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char *path = std::getenv("PATH")) saved_path_ = path;
    dir_ = test::TempDir();
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }
  std::string saved_path_, dir_;
};

TEST_F(WebLauncherTest, StartsTheLauncherFromPathWithTheAddressAsOneArgument) {
  // A recorder in place of the desktop's launcher: it writes its arguments down.
  const std::string recorder = dir_ + "/" + kWebLauncher, record = dir_ + "/arguments";
  std::ofstream(recorder) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << record << "'\n";
  ASSERT_EQ(chmod(recorder.c_str(), 0755), 0);
  setenv("PATH", dir_.c_str(), 1);
  const std::string address = "https://example.test/a?from=x&ver=4.0i;touch $(echo hacked) `id`";
  const pid_t pid = StartDetached(kWebLauncher, address);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(record);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), address + "|");
}

TEST_F(WebLauncherTest, AMissingLauncherIsNoError) {
  setenv("PATH", dir_.c_str(), 1);
  EXPECT_EQ(StartDetached(kWebLauncher, "https://example.test/"), -1);
  OpenWebAddress("https://example.test/");  // nothing happens, nothing fails
}

}  // namespace
}  // namespace orv::platform
