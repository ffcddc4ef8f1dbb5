// A file system for the parser's tests: the set of paths that exist.
#pragma once

#include <set>
#include <string>

#include "player/options.h"

namespace orv::player::test {

inline FileExists FakeFiles(std::set<std::string> paths) {
  return [paths = std::move(paths)](const std::string &path) { return paths.count(path) != 0; };
}

inline ParseEnvironment FakeEnvironment(std::set<std::string> paths = {}, std::string profile = {},
                                        std::set<std::string> directories = {}) {
  return {[profile = std::move(profile)] { return profile; }, FakeFiles(std::move(paths)),
          FakeFiles(std::move(directories))};
}

}  // namespace orv::player::test
