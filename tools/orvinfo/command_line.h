// orvinfo's command line: options in the platform's usual form, then the movies.
#pragma once

#include <string>
#include <vector>

namespace orvinfo {

struct Settings {
  bool json = false;
  std::vector<std::string> files;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);
std::string UsageText();
std::string VersionText();

}  // namespace orvinfo
