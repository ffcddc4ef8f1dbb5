// Writes seeds for the graphics reader's fuzz target into the directory given: small
// pictures and raw frame files, each behind the byte that picks its extension.
#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  int n = 0;
  for (const auto &[extension, bytes] : orv::fuzz::SeedFiles()) {
    uint8_t choice = 0;
    while (std::strcmp(orv::fuzz::kExtensions[choice], extension.c_str()) != 0) ++choice;
    for (uint8_t mode : {0, 0x10, 0x60}) {
      std::vector<uint8_t> seed{static_cast<uint8_t>(choice | mode)};
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      orv::fuzz::Save(std::string(argv[1]) + "/seed" + std::to_string(n++), seed.data(), seed.size());
    }
  }
  return 0;
}
