// Writes the seed corpus of the mixer's fuzz target: small movies of each revision,
// with and without a sound track, and one with a second track.
#include <cstdio>
#include <string>

#include "movie_writer.h"
#include "sample_movies.h"

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  using namespace zelm;
  using namespace zelm::testing;
  int n = 0;
  for (char rev : std::string("fhi")) {
    for (uint32_t variant = 0; variant < 3; ++variant) {
      MovieSpec spec;
      spec.revision = static_cast<Revision>(rev);
      spec.width = 16;
      spec.height = 16;
      spec.rate_num = 12;
      spec.video_flags = variant == 2 ? kVideoGrey : 0;
      spec.capacity = 5;
      const auto bytes = MixedMovie(300 + n, spec, 4, variant != 0);
      const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".zlm";
      if (!WriteFile(path, bytes)) return 1;
    }
  }
  return 0;
}
