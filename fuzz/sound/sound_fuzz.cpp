// Any bytes as a sound input: a WAV file, a compressed-video movie, an AVI or
// QuickTime file (each kind in the reader's order), or headerless PCM when the first
// byte says so, read whole through the sound reader and converted to a format the
// next bytes pick (rate, size, channels, range, track).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/linked_name.h"
#include "fuzz/support/memory_file.h"
#include "orvutil.h"

namespace {

constexpr size_t kControlBytes = 4;
constexpr uint32_t kRates[8] = {0, 8000, 11025, 22050, 44100, 48000, 1, 192000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kControlBytes) return 0;
  const uint8_t kind = data[0], format = data[1], range = data[2], raw = data[3];
  data += kControlBytes;
  size -= kControlBytes;
  const orv::fuzz::MemoryFile input(data, size);
  if (!input.ok()) return 0;
  // An extension the reader never adds, so that the name is taken as it is.
  const orv::fuzz::LinkedName link(input.name(), ".in");
  if (!link.ok()) return 0;
  const std::string &name = link.name();
  const uint32_t raw_format = kind & 1 ? (raw & 3u) + 8u * kRates[(raw >> 2) & 7] : 0;
  const int32_t start = range & 0x0F ? (range & 8 ? -(range & 7) : (range & 7) * 100) : 0;
  const int32_t end = range & 0xF0 ? (range & 0x80 ? -((range >> 4) & 7) : ((range >> 4) & 7) * 150) : 0;
  const uint32_t track = format >> 5;
  SFile *f = SFileOpen(name.c_str(), kRates[format & 7], format & 8 ? 16 : 8, format & 16 ? 2 : 1, start, end, track,
                       raw_format, kind >> 1, nullptr);
  if (f) {
    std::vector<uint8_t> out(4093);
    // The conversion never makes more than a bounded amount from a small input.
    for (int calls = 0; calls < 4096 && SFileGet(f, out.data(), static_cast<uint32_t>(out.size())); ++calls) {
    }
    SFileReset(f);
    SFileGet(f, out.data(), 100);
    SFileClose(f);
  }
  return 0;
}
