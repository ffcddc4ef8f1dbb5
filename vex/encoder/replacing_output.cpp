// Temporary output files. Paths of any length the system takes are allowed: the
// output's directory is held open, the temporary file gets a short name in it, and
// when "directory/name" would be too long for the buffered file layer, the file is
// reached through the open directory's entry in /proc/self/fd.
#include "vex/encoder/replacing_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orvutil.h"

namespace vexenc {
namespace {

std::string Reason(const char *what, const std::string &path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string DirectoryOf(const std::string &path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary names differ between the outputs of one process and between processes.
std::string TemporaryLeaf() {
  static std::atomic<unsigned> serial{0};
  return ".vxr-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".tmp";
}

}  // namespace

ReplacingOutput::~ReplacingOutput() {
  Abandon();
  if (directory_ >= 0) close(directory_);
}

bool ReplacingOutput::Begin(const std::string &path, std::string &error) {
  path_ = path;
  const std::string dir = DirectoryOf(path);
  directory_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) {
    error = Reason("cannot write", path);
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string leaf = TemporaryLeaf();
    const int fd = openat(directory_, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = Reason("cannot create a temporary file beside", path);
      return false;
    }
    close(fd);
    leaf_ = leaf;
    break;
  }
  if (leaf_.empty()) {
    error = "cannot create a temporary file beside " + path;
    return false;
  }
  temp_name_ = dir + "/" + leaf_;
  if (temp_name_.size() >= ORVFILE_NAME_SIZE) temp_name_ = "/proc/self/fd/" + std::to_string(directory_) + "/" + leaf_;
  return true;
}

bool ReplacingOutput::Commit(std::string &error) {
  // POSIX rename replaces the old file in one step: readers see the old movie or
  // the new one, never neither.
  if (renameat(directory_, leaf_.c_str(), AT_FDCWD, path_.c_str()) != 0) {
    error = Reason("cannot replace", path_);
    Abandon();
    return false;
  }
  leaf_.clear();
  return true;
}

void ReplacingOutput::Abandon() {
  if (directory_ >= 0 && !leaf_.empty()) unlinkat(directory_, leaf_.c_str(), 0);
  leaf_.clear();
}

}  // namespace vexenc
