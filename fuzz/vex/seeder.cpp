// Writes seed movies for the palette-video fuzz target into the directory given.
#include <cstdio>
#include <fstream>
#include <string>

#include "movie_writer.h"

using namespace vexor::testing;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  auto save = [&](const Movie &m) {
    auto bytes = WriteMovie(m);
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".vxr";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  save(RandomMovie(1, 32, 16, 3, false));
  save(RandomMovie(2, 32, 16, 3, true));
  save(RandomMovie(3, 20, 12, 2, true));
  Movie ring = RandomMovie(4, 16, 16, 3, false);
  ring.flags = 1;
  save(ring);
  Movie cached = RandomMovie(5, 24, 8, 2, true);
  cached.prefer_cache = true;
  cached.escapes[1] = {0x1234, 0x2345};
  cached.escapes[0] = {0x7777};
  save(cached);
  Movie audio = RandomMovie(6, 16, 8, 2, false);
  audio.track_info[0] = 0x40000000u | 11025;
  audio.frames[0].audio.push_back({0, std::vector<uint8_t>(12, 0x80)});
  audio.frames[1].audio.push_back({2, std::vector<uint8_t>(5, 0x80)});
  save(audio);
  return 0;
}
