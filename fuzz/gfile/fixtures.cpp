/*
 * Supplies files to the graphics fuzzing code: seeds built in memory, and a per-process folder of
 * small pictures that is filled on first use through the same save routine that callers use for
 * their inputs.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "still_writers.h"

namespace orv::fuzz {

// Replaces an existing file; a failure to open is silent, and an empty input still leaves an empty
// file.
void Save(const std::string &path, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedFiles() {
  const test::Picture indexed = test::IndexedPicture(12, 6, 16);
  const test::Picture colour = test::TrueColourPicture(10, 5, 3);
  std::vector<uint8_t> raw{'R', 'A', 'W', 'B', 2, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 0x0A, 0x1A, 0, 0};
  raw.insert(raw.end(), {1, 0, 0, 0});
  // The 32 bytes match the 8 and 4 in the header; the word 2 that follows has no pixels after it.
  raw.insert(raw.end(), 32, 7);
  raw.insert(raw.end(), {2, 0, 0, 0});
  return {
      {".bmp", test::WriteBmp(indexed, 8, true, false)},
      {".bmp", test::WriteBmp(colour, 24, false, true)},
      {".tga", test::WriteTga(indexed, 1, 8, true, 0x20)},
      {".tga", test::WriteTga(colour, 2, 24, false, 0)},
      {".pcx", test::WritePcx(indexed, 8)},
      {".pcx", test::WritePcx(colour, 24)},
      {".raw", raw},
  };
}

const std::string &Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/gfile-fuzz-XXXXXX";
    const char *made = mkdtemp(pattern);
    // Without a folder of its own the process writes straight into /tmp, which is why removal is
    // registered only when one was made.
    std::string dir = made ? made : "/tmp";
    const test::Picture picture = test::IndexedPicture(12, 6, 16);
    const auto bmp = test::WriteBmp(picture, 8, false, false);
    const auto tga = test::WriteTga(picture, 1, 8, false, 0x20);
    Save(dir + "/a.bmp", bmp.data(), bmp.size());
    Save(dir + "/f01.tga", tga.data(), tga.size());
    Save(dir + "/f02.tga", tga.data(), tga.size());
    // Removed at exit from a copy that outlives the string.
    static char removal[sizeof pattern];
    if (made) {
      std::memcpy(removal, made, sizeof removal);
      // The exit handler must be a plain function, so the lambda captures nothing and reads the
      // static array.
      std::atexit([] { std::filesystem::remove_all(removal); });
    }
    return dir;
  }();
  return folder;
}

}  // namespace orv::fuzz
