/*
 * Decodes an input as consecutive coded audio frames with one decoder, each starting at the end
 * pointer the last one returned, and aborts when a result breaks what a caller may rely on.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/audio/streams.h"
#include "taudio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const FuzzStream s = kFuzzStreams[data[0] % kFuzzStreams.size()];
  TADecoder *d = TADecOpen(s.rate, s.channels);
  if (!d) std::abort();
  const uint8_t *p = data + 1;
  const uint8_t *end = data + size;
  for (int frame = 0; frame < 64 && p < end; ++frame) {
    uint32_t bytes = 0, overrun = 0;
    const void *next = nullptr;
    const int16_t *out = TADecFrameBounded(d, p, static_cast<uint32_t>(end - p), &bytes, &next, &overrun);
    if (!out || bytes == 0) std::abort();
    const auto *after = static_cast<const uint8_t *>(next);
    // A frame takes at least two words, and never more than there is.
    if (after > end || (!overrun && after < p + 8)) std::abort();
    int32_t sum = 0;
    for (uint32_t i = 0; i < bytes / 2; ++i) sum += out[i];  // every sample is readable
    // Using the sum keeps the compiler from dropping the reads.
    if (sum == 0x7FFFFFFF) std::abort();
    // An overrun leaves no checked start for another frame.
    if (overrun) break;
    p = after;
  }
  TADecClose(d);
  return 0;
}
