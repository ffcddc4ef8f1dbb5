// The frame store's file. std::tmpfile removes it when it is closed.
#include "vex/encoder/frame_store.h"

#include <cerrno>
#include <cstring>

namespace vexenc {

bool FrameStore::Put(const FrameOps &ops, std::string &error) {
  if (!file_) {
    file_.reset(std::tmpfile());
    if (!file_) {
      error = std::string("cannot make a temporary file: ") + std::strerror(errno);
      return false;
    }
  }
  // Leaving reading mode needs a seek, since a C stream must be repositioned between a read and a
  // write; the cleared flag also makes the following Next start again at the first frame.
  if (reading_) {
    std::fseek(file_.get(), 0, SEEK_END);
    reading_ = false;
  }
  // Flushed frame by frame, so that a full disk shows here, with its reason.
  if (std::fwrite(ops.data(), sizeof(uint32_t), ops.size(), file_.get()) != ops.size() ||
      std::fflush(file_.get()) != 0) {
    error = std::string("cannot write a temporary file: ") + std::strerror(errno);
    return false;
  }
  // The file holds bare operations with no separators, so these counts alone mark the frame
  // borders: counts 3 and 5 mean Next reads 12 bytes, then 20.
  counts_.push_back(static_cast<uint32_t>(ops.size()));
  return true;
}

bool FrameStore::Next(FrameOps &ops, std::string &error) {
  if (!reading_) {
    if (!file_ || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
      error = std::string("cannot read back the temporary file: ") + std::strerror(errno);
      return false;
    }
    reading_ = true;
    next_ = 0;
  }
  // Running past the last frame is an error, not an end signal, so callers loop size() times.
  if (next_ >= counts_.size()) {
    error = "no more coded frames";
    return false;
  }
  ops.resize(counts_[next_++]);
  if (std::fread(ops.data(), sizeof(uint32_t), ops.size(), file_.get()) != ops.size()) {
    error = std::string("cannot read back the temporary file: ") +
            (std::ferror(file_.get()) ? std::strerror(errno) : "it is shorter than written");
    return false;
  }
  return true;
}

}  // namespace vexenc
