// zelmconv's command line: getopt_long options, then INPUT and OUTPUT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmconv {

struct Settings {
  uint64_t kbps = 0, max_kbps = 0;  // the whole stream, 1000 bits per kbit
  uint64_t bytes_per_frame = 0;     // overrides --kbps
  uint32_t key_interval = 0;
  uint32_t batch = 8;
  uint32_t threads = 0;             // 0: the library's default
  uint32_t scale = 0;
  bool grey = false;
  std::string alpha;                // second input whose luminance is the alpha plane
  std::vector<std::string> audio;
  uint32_t audio_level = 0;
  std::string sound_switches;       // passed to the sound reader's command line
  std::string input, output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);
std::string UsageText();
std::string VersionText();

}  // namespace zelmconv
