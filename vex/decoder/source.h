// Where a movie's bytes come from: a named file, an open file descriptor, or a
// memory image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace vexor {

class Source {
 public:
  Source() = default;
  ~Source() { Close(); }
  Source(const Source &) = delete;
  Source &operator=(const Source &) = delete;

  bool OpenNamed(const char *name);
  // The movie starts at the descriptor's current position; the descriptor stays open.
  bool OpenDescriptor(int fd);
  // size: the bytes known to be there (SIZE_MAX when the caller vouches for the image).
  void OpenMemory(const uint8_t *image, size_t size);
  void Close();

  // Reads from the current position; returns the count moved.
  size_t Read(void *destination, size_t count);
  // Moves to an offset from the movie's start.
  bool Seek(uint64_t offset);
  // The current offset from the movie's start.
  uint64_t Position() const { return position_; }
  // Offset of the movie's start in its file, for aligning reads.
  uint64_t Base() const { return base_; }
  // Bytes from the movie's start to the end of the source (UINT64_MAX when unknown).
  uint64_t Length() const { return length_; }
  bool IsFile() const { return fd_ != orv::platform::kInvalidFile; }

 private:
  orv::platform::FileHandle fd_ = orv::platform::kInvalidFile;
  bool owns_fd_ = false;
  const uint8_t *image_ = nullptr;
  uint64_t base_ = 0;
  uint64_t position_ = 0;
  uint64_t length_ = UINT64_MAX;
};

}  // namespace vexor
