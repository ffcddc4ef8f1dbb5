// orvconv's command line: options in the platform's usual form, then INPUT and OUTPUT.
#pragma once

#include <cstdint>
#include <string>

#include "common/input_options.h"
#include "common/zelm_options.h"
#include "orvutil/formats/avi/avi_writer.h"

namespace orvconv {

struct Settings {
  frontend::InputSettings in;
  std::string sound_switches;                         // the sound reader's slash switches
  uint32_t rate_numerator = 0, rate_denominator = 0;  // 0: the input's rate
  orv::avi::VideoCodec avi_codec = orv::avi::VideoCodec::kDib;
  int quality = 0;  // JPEG stills and Motion-JPEG; 0: each one's default
  frontend::ZelmSettings zelm;  // compressed-video output
  bool overwrite = false;
  std::string input, output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);

std::string UsageText();

}  // namespace orvconv
