// Any bytes as a raw frame file for the movie converter: open, then read every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/memory_file.h"
#include "vexconv/rawb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orv::fuzz::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  std::string error;
  auto reader = vexconv::RawbReader::Open(file.name(), error);
  if (!reader) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  uint32_t frames = 0;
  while (frames < reader->frame_count() && reader->Next(error)) {
    if (reader->pixels().size() != static_cast<size_t>(reader->width()) * reader->height()) std::abort();
    ++frames;
  }
  if (frames < reader->frame_count() && error.empty()) std::abort();
  return 0;
}
