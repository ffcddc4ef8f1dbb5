/*
 * Reads byte ranges from a file or a memory image behind one interface, with size_ as the shared
 * limit. Open or OpenMemory must come first, since Read fails without a source; U32 goes through
 * Read and so inherits its check.
 */
#include "orvinfo/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/endian.h"

namespace orvinfo {

bool FileBytes::Open(const std::string &path, std::string &error) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Opening a directory for reading can succeed, and Read relies on st_size being the length of a
  // regular file.
  if (fstat(fileno(file_.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    file_.reset();
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void FileBytes::OpenMemory(std::span<const uint8_t> image) {
  file_.reset();
  memory_ = image;
  in_memory_ = true;
  size_ = image.size();
}

bool FileBytes::Read(uint64_t offset, std::span<uint8_t> out) {
  // The offset is tested first so that the subtraction cannot wrap: with size 100, offset 98 and 4
  // bytes wanted, 4 > 2 fails.
  if ((!file_ && !in_memory_) || offset > size_ || out.size() > size_ - offset) return false;
  if (out.empty()) return true;
  if (in_memory_) {
    std::memcpy(out.data(), memory_.data() + offset, out.size());
    return true;
  }
  if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out.data(), 1, out.size(), file_.get()) == out.size();
}

bool FileBytes::U32(uint64_t offset, uint32_t &value) {
  uint8_t b[4];
  if (!Read(offset, b)) return false;
  value = orv::platform::LoadLe32(b);
  return true;
}

}  // namespace orvinfo
