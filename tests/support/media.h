// Public media files from Debian packages, fetched by scripts/fetch-media into a cache.
#pragma once

#include <string>

namespace orv::test {

// The full path of a file of an unpacked package, or "" when it is not there.
// Tests skip (GTEST_SKIP) with a message naming the package when it is missing.
std::string MediaFile(const char *package, const char *path_in_package);

// A fresh temporary directory for one test, removed by the caller or left to /tmp.
std::string TempDir();

}  // namespace orv::test
