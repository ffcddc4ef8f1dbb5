/*
 * Opens an existing file, records its size once, and serves bounded reads that each seek first, so
 * no read depends on where the last one ended.
 */
#include "orvutil/formats/avi/input_file.h"

namespace orv::formats {

std::unique_ptr<InputFile> InputFile::Open(const char *name) {
  if (!name || !*name) return nullptr;
  const platform::FileHandle handle = platform::OpenExisting(name, false);
  if (handle == platform::kInvalidFile) return nullptr;
  const int64_t size = platform::Size(handle);
  if (size < 0) {
    platform::Close(handle);
    return nullptr;
  }
  return std::make_unique<InputFile>(handle, static_cast<uint64_t>(size));
}

InputFile::~InputFile() { platform::Close(handle_); }

bool InputFile::ReadAt(uint64_t offset, void *destination, size_t count) {
  // Subtracting, rather than adding offset and count, keeps the test from wrapping near the 64-bit
  // limit.
  if (offset > size_ || count > size_ - offset) return false;
  if (count == 0) return true;
  if (!platform::Seek(handle_, offset)) return false;
  auto *out = static_cast<uint8_t *>(destination);
  // A short read is continued; getting nothing before count is reached fails, with destination
  // possibly partly filled.
  while (count > 0) {
    const size_t got = platform::Read(handle_, out, count);
    if (got == 0) return false;
    out += got;
    count -= got;
  }
  return true;
}

}  // namespace orv::formats
