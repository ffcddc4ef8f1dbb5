// Writes seed command lines for the player's command-line fuzz target into the
// directory given: zero-separated fields (default text, string area, profile entry,
// then the program's arguments).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::vector<std::vector<std::string>> seeds = {
      {"", "", "", "movie", "/L2/S"},
      {"/P /L3", ":5000", "/L4 /S other", "/-P", "/!", "a.vxr,b,c"},
      {"", "", "", "/home/me/Loop.vxr", "/X-1", "/Y20", "/I1104", "/V385", "/F-66", "/T5", "/A2"},
      {"", "", "", "my movie.vxr", "\"q", "-x", "/data/pack.bin|512", ":123", "/#7"},
      {"/E-2 /R3 /D5 /M-1", "", "", "/W-2", "/H480", "/U7", "/K/Q/Z/@/J", "/B", "/C", "/O", "movie", "/-", "/"},
      {"", "", "", "/movies/intro", "/Xabc", "/X99999999999", "nosuchdir/movie.vxr", "/-L", "/l-1"},
  };
  int n = 0;
  for (const auto &fields : seeds) {
    std::string bytes;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) bytes += '\0';
      bytes += fields[i];
    }
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
  }
  return 0;
}
