// Any bytes as a FLIC file: opened by name (the reader wants an extension, so a
// temporary .flc file is rewritten for each input), every frame read twice round,
// then a goto backwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvutil.h"

namespace {

// The input file of this process, removed when the process ends.
struct InputFile {
  InputFile() {
    const int fd = mkstemps(name.data(), 4);
    if (fd >= 0) close(fd);
  }
  ~InputFile() { unlink(name.c_str()); }
  std::string name = "/tmp/flicfuzz-XXXXXX.flc";
};

const std::string &InputName() {
  static const InputFile file;
  return file.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &name = InputName();
  FILE *out = std::fopen(name.c_str(), "wb");
  if (!out) return 0;
  const bool written = std::fwrite(data, 1, size, out) == size;
  std::fclose(out);
  if (!written) return 0;
  ORVFlic *flic = ORVFlicOpen(name.c_str());
  if (!flic) return 0;
  // The reader refuses frames over 16384 x 16384; keep the buffer to what fuzzing can bear.
  const size_t buffer_size = static_cast<size_t>(flic->pitch) * flic->padded_height;
  if (buffer_size <= (size_t{1} << 24)) {
    std::vector<uint8_t> buffer(buffer_size);
    const uint32_t frames = flic->frame_count < 64 ? flic->frame_count : 64;
    for (uint32_t i = 0; i < frames + 2; ++i) ORVFlicGetNext(flic, buffer.data());
    ORVFlicGoto(flic, frames / 2, buffer.data());
  }
  ORVFlicClose(flic);
  return 0;
}
