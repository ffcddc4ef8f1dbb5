// zelmmix's command line: options in the platform's usual form (short and long,
// --help, --version), then the input and output names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmmix {

struct Replacement {
  uint32_t id;
  std::string sound;
};

struct Settings {
  std::vector<std::string> added;         // sound files, one new track each, in order
  std::vector<Replacement> replaced;      // tracks given new sound
  std::vector<uint32_t> removed;          // tracks dropped
  int32_t delay = 0;                      // as ZelmMix takes it: n > 0 frames + 1, n < 0 milliseconds
  uint32_t rate_num = 0, rate_den = 0;    // 0: the input's rate
  uint32_t offset = 0;                    // where the movie starts in the input file
  uint32_t level = 0;                     // transform-audio compression level
  std::string sound_switches;             // passed to SFileCommandLine for every sound file
  std::string input;
  std::string output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);

// A rate in frames per second ("15", "29.97", "30000/1001") as numerator and
// denominator, both above 0.
bool ParseRate(const std::string &text, uint32_t &num, uint32_t &den);

std::string UsageText();
std::string VersionText();

}  // namespace zelmmix
