// Writes seed list files for the list fuzz target into the directory given.
#include <cstdio>
#include <string>

#include "fixtures.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const char *lists[] = {
      "a.bmp\n",
      "a.bmp /L3\n# a comment\n\nf01.tga /S1 /E1\n",
      "f??.tga*1-2\na.bmp /l2\n",
      "f??.tga /S1 /E2\n",
      "\"a.bmp\"\n   f02.tga   \n",
  };
  int n = 0;
  for (const char *text : lists) {
    const std::string s = text;
    orv::fuzz::Save(std::string(argv[1]) + "/list" + std::to_string(n++),
                    reinterpret_cast<const uint8_t *>(s.data()), s.size());
  }
  return 0;
}
