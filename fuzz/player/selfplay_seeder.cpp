// Writes seed program files for the self-play fuzz target into the directory given:
// small stand-ins for the player program holding the two areas as the player lays
// them out, one of them packed with a movie and switches.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "player/self_play_areas.h"
#include "vexpack/pack.h"

namespace {

void Add(std::vector<uint8_t> &bytes, std::span<const char> area) { bytes.insert(bytes.end(), area.begin(), area.end()); }

void Fill(std::vector<uint8_t> &bytes, size_t count, uint8_t seed) {
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(seed + i * 7));
}

}  // namespace

int main(int argc, char **argv) {
  using namespace orv::player;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  const auto save = [&](const std::vector<uint8_t> &bytes) {
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  std::vector<uint8_t> player;
  Fill(player, 40, 1);
  Add(player, DefaultArgumentArea());
  Fill(player, 24, 3);
  Add(player, StringArea());
  Fill(player, 16, 5);
  save(player);

  std::string error;
  const std::vector<uint8_t> movie = vexor::testing::WriteMovie(vexor::testing::RandomMovie(3, 16, 8, 2, false));
  save(vexpack::PackedProgram(player, movie, "/L2 /S /F-66", error));
  save(vexpack::PackedProgram(player, {}, "/-P movie,\"a b\" /home/x|12", error));

  // The areas in the other order, with text already in them.
  std::vector<uint8_t> swapped;
  Add(swapped, StringArea());
  std::copy_n(":4096", 5, swapped.begin() + kMarkerLength);
  Fill(swapped, 8, 9);
  const size_t defaults = swapped.size() + kMarkerLength;
  Add(swapped, DefaultArgumentArea());
  std::copy_n("/P /L3 x", 8, swapped.begin() + static_cast<std::ptrdiff_t>(defaults));
  save(swapped);
  return 0;
}
