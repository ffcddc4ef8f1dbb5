// A file read at 64-bit offsets, for the container readers: every read states where
// and how much, and fails cleanly past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file.h"

namespace orv::formats {

class InputFile {
 public:
  static std::unique_ptr<InputFile> Open(const char *name);
  // Takes ownership of an open handle.
  InputFile(platform::FileHandle handle, uint64_t size) : handle_(handle), size_(size) {}
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  uint64_t size() const { return size_; }
  // True when all count bytes at offset were read.
  bool ReadAt(uint64_t offset, void *destination, size_t count);

 private:
  platform::FileHandle handle_;
  uint64_t size_;
};

}  // namespace orv::formats
