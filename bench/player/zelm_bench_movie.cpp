// Writes a compressed-video movie for the player's figures: mixed block types of every
// kind at the size and rate asked for, with a tone on one transform-coded track.
//   zelm_bench_movie OUTPUT WIDTH HEIGHT FRAMES RATE
#include <cstdio>
#include <cstdlib>

#include "sample_movies.h"

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: zelm_bench_movie OUTPUT WIDTH HEIGHT FRAMES RATE\n");
    return 2;
  }
  zelm::testing::MovieSpec spec;
  spec.width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  spec.height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const auto frames = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  spec.rate_num = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
  if (!spec.width || !spec.height || !frames || !spec.rate_num) return 2;
  return zelm::testing::WriteFile(argv[1], zelm::testing::MovieWithSound(1, spec, frames, 22050)) ? 0 : 1;
}
