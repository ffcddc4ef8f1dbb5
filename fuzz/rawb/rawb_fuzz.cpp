// Any bytes as a raw frame file for the graphics reader's raw kind: open, then read
// every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/memory_file.h"
#include "orvutil/input/gfile_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orv::fuzz::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  orv::gfile::SourceFacts facts;
  auto reader = orv::gfile::OpenRaw(file.name(), facts);
  if (!reader) return 0;
  // A reader is only made for a file that holds a whole frame's pixels.
  if (uint64_t{facts.width} * facts.height > size) std::abort();
  std::string error;
  orv::gfile::SourceFrame frame;
  uint32_t frames = 0;
  while (frames < facts.frames && reader->Next(frame, error)) {
    if (frame.view.width != facts.width || frame.view.height != facts.height) std::abort();
    ++frames;
  }
  if (frames < facts.frames && error.empty()) std::abort();
  return 0;
}
