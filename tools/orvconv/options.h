// orvconv's command line: options in the platform's usual form, then INPUT and OUTPUT.
#pragma once

#include <cstdint>
#include <string>

#include "orvutil/formats/avi/avi_writer.h"

namespace orvconv {

// How the input is read: the graphics reader's open arguments that have long options.
struct InputSettings {
  std::string switches;        // the reader's (and writer's) slash switches, unchanged
  std::string sound_switches;  // the sound reader's slash switches
  int32_t width = 0, height = 0;  // scaled size (0: the source's; -1: keep the aspect)
  bool size_given = false;
  int32_t canvas_width = 0, canvas_height = 0, x = 0, y = 0;
  bool canvas_given = false;
  uint32_t first = 0, count = 0;  // first frame from 1; 0: not given
  uint32_t rate_numerator = 0, rate_denominator = 0;  // 0: the input's rate
  uint32_t palette_frames = 0;  // frames per computed palette; 0: not given
  uint32_t colours = 0;         // palette entries of 8-bit output; 0: not given
  std::string palette_file;
};

struct Settings {
  InputSettings in;
  orv::avi::VideoCodec avi_codec = orv::avi::VideoCodec::kDib;
  int quality = 0;  // JPEG stills and Motion-JPEG; 0: each one's default
  bool overwrite = false;
  std::string input, output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);
// "15", "29.97", "30000/1001" as a fraction; false for anything else or 0.
bool ParseRate(const std::string &text, uint32_t &numerator, uint32_t &denominator);

std::string UsageText();

}  // namespace orvconv
