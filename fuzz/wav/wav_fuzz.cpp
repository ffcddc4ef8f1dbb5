// Any bytes as a WAV file for the sound reader (which the movie converter's sound
// input goes through).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/linked_name.h"
#include "fuzz/support/memory_file.h"
#include "orvutil.h"

namespace {

bool g_refusal_said = false;

uint8_t NoteRefusal(const char *, int32_t kind) {
  if (kind == 2) g_refusal_said = true;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const orv::fuzz::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  const orv::fuzz::LinkedName link(file.name(), ".wav");
  if (!link.ok()) return 0;
  g_refusal_said = false;
  SFile *f = SFileOpen(link.name().c_str(), 0, 0, 0, 0, 0, 0, 0, 0, &NoteRefusal);
  if (!f) {
    if (!g_refusal_said) std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<uint8_t> out(4096);
  if (std::string(f->kind_name) != "Wave") {  // bytes that another kind of input took
    for (int calls = 0; calls < 4096 && SFileGet(f, out.data(), static_cast<uint32_t>(out.size())); ++calls) {
    }
    SFileClose(f);
    return 0;
  }
  // What is read is whole sample frames of a format a track can hold, from the file.
  const uint32_t frame = f->source_bytes_per_frame;
  if ((f->source_bits != 8 && f->source_bits != 16) || (f->source_channels != 1 && f->source_channels != 2) ||
      frame == 0 || f->total % frame != 0 || f->total > size) {
    std::abort();
  }
  uint64_t read = 0;
  while (uint32_t n = SFileGet(f, out.data(), static_cast<uint32_t>(out.size()))) read += n;
  if (read != f->total) std::abort();
  SFileClose(f);
  return 0;
}
