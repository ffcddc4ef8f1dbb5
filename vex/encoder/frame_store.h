// Coded frames waiting for the trees: the values of every frame go to an anonymous
// temporary file as they are coded and come back in order when the movie is
// written, so that a long movie does not have to fit in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vex/encoder/frame_ops.h"

namespace vexenc {

class FrameStore {
 public:
  // Appends one frame's operations.
  bool Put(const FrameOps &ops, std::string &error);
  // Reads the frames back, the first on the first call after Put.
  bool Next(FrameOps &ops, std::string &error);
  // The next Next gives the first frame again.
  void Rewind() { reading_ = false; }
  size_t size() const { return counts_.size(); }

 private:
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<uint32_t> counts_;  // operations per frame
  size_t next_ = 0;
  bool reading_ = false;
};

}  // namespace vexenc
