/*
 * Finds cached media files and makes temporary folders for tests, reporting failure as an empty
 * string.
 */
#include "support/media.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orv::test {

std::string MediaFile(const char *package, const char *path_in_package) {
  std::string cache;
  // A variable that is set but empty counts as unset, and the next one is tried.
  if (const char *m = std::getenv("ORV_MEDIA_DIR"); m && *m) {
    cache = m;
  } else if (const char *x = std::getenv("XDG_CACHE_HOME"); x && *x) {
    cache = std::string(x) + "/orv-media";
  } else if (const char *h = std::getenv("HOME"); h && *h) {
    cache = std::string(h) + "/.cache/orv-media";
  } else {
    return "";
  }
  std::string path = cache + "/" + package + "/" + path_in_package;
  return std::filesystem::exists(path) ? path : "";
}

std::string TempDir() {
  // mkdtemp writes the final name over the X's, so it needs this writable copy.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvtest-XXXXXX").string();
  char *made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

}  // namespace orv::test
