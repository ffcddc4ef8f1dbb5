// Writes seed movies for orvinfo's fuzz target into the directory given: palette-video
// movies from the kit's encoder and compressed-video containers built byte by byte.
#include <cstdio>
#include <string>

#include "orvinfo_test_util.h"

using namespace orvinfo::testing;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  vexenc::Options o;
  o.frame_rate = -6667;
  o.ring_frame = true;
  o.track_info[0] = 0x40000000u | 0x20000000u | 11025;
  o.track_info[4] = 0x40000000u | 8000;
  if (!MakePaletteMovie(dir + "/tracks.vxr", o, 16, 8, 4, {{40, 0, 40, 8}, {}, {}, {}, {4, 4, 0, 0}}).empty())
    return 1;
  vexenc::Options plain;
  plain.format = vexenc::Format::kVxr2;
  if (!MakePaletteMovie(dir + "/plain.vxr", plain, 8, 4, 2, {}).empty()) return 1;
  ZlmMovie m;
  m.flags = 0x00100000u | (1u << 28);
  m.video = {24, 8, 12};
  m.key = {true, false, true};
  m.tracks = {{1024, 0x80000000u | 0x40000000u | 0x20000000u | 22050, 1, {64, 0, 8}},
              {512, 0x80000000u | 16000, 2, {0, 16, 0}}};
  WriteFile(dir + "/tracks.zlm", BuildZlm(m));
  ZlmMovie old;
  old.magic = "ZLMg";
  old.video = {8};
  old.key = {true};
  WriteFile(dir + "/old.zlm", BuildZlm(old));
  return 0;
}
