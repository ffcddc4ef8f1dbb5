// Random access to a file's bytes where every read is checked against the file's
// size: a table or offset that points past the end is a clean failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace orvinfo {

class FileBytes {
 public:
  // False with `error` set when the file cannot be opened or measured.
  bool Open(const std::string &path, std::string &error);
  // Reads from a file image in memory instead; the bytes must outlive this object.
  void OpenMemory(std::span<const uint8_t> image);

  uint64_t size() const { return size_; }
  // True when all of [offset, offset + out.size()) lies in the file and was read.
  bool Read(uint64_t offset, std::span<uint8_t> out);
  // Little-endian u32 at offset; false past the end.
  bool U32(uint64_t offset, uint32_t &value);

 private:
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::span<const uint8_t> memory_;
  bool in_memory_ = false;
  uint64_t size_ = 0;
};

}  // namespace orvinfo
