// Any bytes as a list file whose lines may name the pictures of the fuzz folder
// (a.bmp, f01.tga, f02.tga, so "f??.tga*1-2" is a sequence that exists).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "fixtures.h"
#include "orvutil.h"

namespace {
uint8_t Quiet(const char *, int32_t) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string folder = orv::fuzz::Folder();
  const std::string name = folder + "/input.lst";
  orv::fuzz::Save(name, data, size);
  // Entries are named from where the reader runs: the fuzz folder.
  static const bool moved = chdir(folder.c_str()) == 0;
  (void)moved;
  GFile *g = GFileOpen(name.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536, 0, 256, 0, 2, 0, nullptr, nullptr,
                       Quiet);
  if (!g) return 0;
  if (g->output_frames == 0) std::abort();
  for (uint32_t i = 0; i < g->output_frames && i < 16; ++i) {
    if (!GFileGet(g, 0, 0, 100, 1.0f, 0)) break;
  }
  GFileClose(g);
  return 0;
}
