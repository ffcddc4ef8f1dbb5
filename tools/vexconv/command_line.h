// vexconv's command line: options in the platform's usual form (short and long,
// --help, --version), then the input and output names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/input_options.h"
#include "orvutil/output/sound_chunk_format.h"

#include "vex/encoder/options.h"

namespace vexconv {

// How the input is read: the graphics input reader's open arguments.
using InputSettings = frontend::InputSettings;

struct Settings {
  vexenc::Options options;
  bool rate_given = false;  // else the input's rate is used
  InputSettings in;
  std::vector<std::string> audio;  // WAV files, one per track
  orv::media::SoundCoding audio_coding = orv::media::SoundCoding::kDpcm;
  uint32_t audio_quality = 0;
  // The sound inputs above (any the sound reader takes) are given their switches here,
  // one text per input: the only --sound-switches, or the last one before it.
  std::vector<std::string> audio_switches;
  std::string input;
  std::string output;
};

enum class Parsed { kRun, kHelp, kVersion, kError };

Parsed ParseCommandLine(int argc, char **argv, Settings &settings, std::string &error);

// A rate in frames per second ("15", "29.97", "30000/1001"; "0" for no timing) as a
// palette-video frame-rate word, the negated frame time in 10-microsecond units.
bool ParseRate(const std::string &text, int32_t &word, std::string &error);

std::string UsageText();
std::string VersionText();

}  // namespace vexconv
