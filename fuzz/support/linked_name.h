// A name with an extension for a fuzz input held in a memory file, for readers that
// add an extension to a name without one (the descriptor directory's names have
// none): a symbolic link beside the temporary files, gone when the object goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace orv::fuzz {

class LinkedName {
 public:
  LinkedName(const std::string &target, const char *extension) {
    const char *dir = std::getenv("TMPDIR");
    name_ = std::string(dir && *dir ? dir : "/tmp") + "/orv-fuzz-" + std::to_string(getpid()) + extension;
    unlink(name_.c_str());
    if (symlink(target.c_str(), name_.c_str()) != 0) name_.clear();
  }
  ~LinkedName() {
    if (!name_.empty()) unlink(name_.c_str());
  }
  LinkedName(const LinkedName &) = delete;
  LinkedName &operator=(const LinkedName &) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string &name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace orv::fuzz
