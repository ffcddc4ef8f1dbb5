// Any bytes as a graphics input: the first byte picks the file's extension and the
// reader's colour mode and scaling, the rest is the file. Opens it, then takes up to eight frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "orvutil.h"

namespace {
uint8_t Quiet(const char *, int32_t) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string name = orv::fuzz::Folder() + "/input" + orv::fuzz::kExtensions[choice & 15];
  orv::fuzz::Save(name, data + 1, size - 1);
  // True colour, or 8-bit with the input's own palette (palette building is slow under
  // the sanitizers and has tests of its own).
  const uint32_t flags = (choice >> 4) & 1;
  GFile *g = GFileOpen(name.c_str(), flags, 0, 0, 0, 0, (choice & 0x40) ? -1 : 0, (choice & 0x40) ? 16 : 0, 0, 0, 0,
                       0, 0, 8, 65536, 0, 256, 0, 2, 0, nullptr, nullptr, Quiet);
  if (!g) return 0;
  if (g->canvas_width <= 0 || g->canvas_height == 0 || g->output_frames == 0) std::abort();
  for (uint32_t i = 0; i < g->output_frames && i < 8; ++i) {
    if (!GFileGet(g, 0, 0, 100, 1.0f, 0)) break;
    if (!g->output_buffer) std::abort();
  }
  GFileClose(g);
  return 0;
}
