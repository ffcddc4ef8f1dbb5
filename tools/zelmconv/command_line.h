// zelmconv's command line: getopt_long options, then INPUT and OUTPUT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/zelm_options.h"

namespace zelmconv {

struct Settings {
  frontend::ZelmSettings zelm;      // the encoder's options
  std::string alpha;                // second input whose luminance is the alpha plane
  std::vector<std::string> audio;
  std::string sound_switches;       // passed to the sound reader's command line
  std::string input, output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);
std::string UsageText();
std::string VersionText();

}  // namespace zelmconv
