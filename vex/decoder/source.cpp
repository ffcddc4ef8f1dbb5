/*
 * Gives a file, a borrowed descriptor or a memory image the same read and seek calls, with offsets
 * counted from the movie's start. One of the open methods comes first; Read and Seek then use the
 * image if there is one, else the file.
 */
#include "vex/decoder/source.h"

#include <cstring>

namespace vexor {

namespace pf = orv::platform;

bool Source::OpenNamed(const char *name) {
  if (!name) return false;
  pf::FileHandle fd = pf::OpenExisting(name, false);
  if (fd == pf::kInvalidFile) return false;
  fd_ = fd;
  owns_fd_ = true;
  int64_t size = pf::Size(fd);
  length_ = size < 0 ? UINT64_MAX : static_cast<uint64_t>(size);
  return true;
}

bool Source::OpenDescriptor(int fd) {
  if (fd < 0) return false;
  int64_t at = pf::Tell(fd);
  if (at < 0) return false;
  fd_ = fd;
  owns_fd_ = false;
  base_ = static_cast<uint64_t>(at);
  int64_t size = pf::Size(fd);
  // A failed size is negative and so below at, which makes the length unknown. A 1000-byte file
  // opened at 200 gives 800.
  length_ = size < at ? UINT64_MAX : static_cast<uint64_t>(size - at);
  return true;
}

void Source::OpenMemory(const uint8_t *image, size_t size) {
  image_ = image;
  length_ = size == SIZE_MAX ? UINT64_MAX : size;
}

void Source::Close() {
  if (owns_fd_) pf::Close(fd_);
  fd_ = pf::kInvalidFile;
  owns_fd_ = false;
  image_ = nullptr;
}

size_t Source::Read(void *destination, size_t count) {
  size_t n = 0;
  if (image_) {
    // Seek refuses offsets past the length, so this cannot wrap.
    uint64_t left = length_ - position_;
    n = count < left ? count : static_cast<size_t>(left);
    std::memcpy(destination, image_ + position_, n);
  } else if (fd_ != pf::kInvalidFile) {
    n = pf::Read(fd_, destination, count);
  }
  position_ += n;
  return n;
}

bool Source::Seek(uint64_t offset) {
  if (image_) {
    if (offset > length_) return false;
  } else if (fd_ == pf::kInvalidFile || !pf::Seek(fd_, base_ + offset)) {
    return false;
  }
  position_ = offset;
  return true;
}

}  // namespace vexor
