// Writes the seed corpus of the compressed-video fuzz target: small movies of each
// revision with every block type, grey, alpha, sound and odd sizes.
#include <cstdio>
#include <string>

#include "movie_writer.h"
#include "sample_movies.h"

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  using namespace zelm;
  using namespace zelm::testing;
  int n = 0;
  for (char rev : std::string("fghi")) {
    for (uint32_t variant = 0; variant < 4; ++variant) {
      MovieSpec spec;
      spec.revision = static_cast<Revision>(rev);
      spec.width = variant == 3 ? 33 : 24;
      spec.height = variant == 3 ? 17 : 16;
      spec.video_flags = (variant == 1 ? kVideoGrey : 0) | (variant == 2 ? kVideoAlpha : 0) |
                         (variant == 3 ? 4u << kVideoScaleShift : 0);
      const auto bytes = MixedMovie(100 + n, spec, 3, variant % 2 == 0);
      const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".zlm";
      if (!WriteFile(path, bytes)) return 1;
    }
  }
  return 0;
}
