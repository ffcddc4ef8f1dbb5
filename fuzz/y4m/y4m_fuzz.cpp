// Any bytes as a Y4M file for the compressed-video converter: open, then read and
// convert every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "zelmconv/y4m_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orv::fuzz::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  std::string error;
  auto reader = zelmconv::Y4mReader::Open(file.name(), error);
  if (!reader) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<uint32_t> pixels;
  for (uint32_t k = 0; k < reader->frame_count(); ++k) {
    // Opening checked every frame, so none may fail now.
    if (!reader->Next(error)) std::abort();
    reader->ToPixels(pixels);
    if (pixels.size() != static_cast<size_t>(reader->width()) * reader->height()) std::abort();
  }
  return 0;
}
