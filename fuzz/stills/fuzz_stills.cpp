/*
 * Decodes the input as a still picture whose format is chosen by the first byte modulo 3. Success
 * must yield a consistent pixel buffer, and failure must leave an error text; otherwise the run
 * aborts.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "orvutil/formats/stills/still_image.h"

using orv::stills::StillKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static constexpr StillKind kKinds[] = {StillKind::kBmp, StillKind::kTga, StillKind::kPcx};
  const StillKind kind = kKinds[data[0] % 3];
  orv::stills::StillImage image;
  std::string error;
  const std::span<const uint8_t> file(data + 1, size - 1);
  if (orv::stills::DecodeStill(file, kind, image, error)) {
    // A picture that decodes is whole and was paid for by the file's size.
    if (image.pixels.size() != static_cast<size_t>(image.pitch) * image.height) std::abort();
    // A 1024-byte file may yield at most 4096 * 2048 bytes, or 8 MiB.
    if (image.pixels.size() > 4096 * (file.size() + 1024)) std::abort();
    uint32_t sum = 0;
    for (uint8_t v : image.pixels) sum += v;
    if (sum == 0xFFFFFFFFu) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
