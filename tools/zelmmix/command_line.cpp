// Parsing zelmmix's options with getopt_long.
#include "zelmmix/command_line.h"

#include <getopt.h>

#include "common/numbers.h"
#include "common/option_table.h"

namespace zelmmix {
namespace {

// Starts above the character codes so that these values stay apart from 'r', 'h', 'V' and
// getopt_long's own ':' and '?'.
enum LongOnly : int { kAdd = 256, kRemove, kReplace, kDelayMs, kDelayFrames, kOffset, kLevel, kSoundSwitches };

// --rate returns 'r', the same code as -r, so both spellings share one case. The all-zero row ends
// the table; getopt_long would read past the array without it.
constexpr option kOptions[] = {
    {"add", required_argument, nullptr, kAdd},
    {"remove", required_argument, nullptr, kRemove},
    {"replace", required_argument, nullptr, kReplace},
    {"delay-ms", required_argument, nullptr, kDelayMs},
    {"delay-frames", required_argument, nullptr, kDelayFrames},
    {"rate", required_argument, nullptr, 'r'},
    {"offset", required_argument, nullptr, kOffset},
    {"level", required_argument, nullptr, kLevel},
    {"sound-switches", required_argument, nullptr, kSoundSwitches},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

using frontend::ParseCount;

}  // namespace

bool ParseRate(const std::string &text, uint32_t &num, uint32_t &den) { return frontend::ParseRate(text, num, den); }

// Options are applied to s as they are met, and the first bad one ends the parse, so s may be
// partly filled unless kRun is returned. The number checks all happen here, while the sound files'
// names and switches are stored without being looked at.
Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  frontend::RestartOptions();
  // Kept apart from s.delay because a delay of zero leaves that field untouched, so its value
  // can't show whether an option was given.
  bool delay_given = false;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', and stops
    // getopt_long printing its own messages. Both codes reach the default case, where OptionError
    // receives the code and words the message.
    const int c = getopt_long(argc, argv, ":r:hV", kOptions, nullptr);
    if (c == -1) break;
    // optarg is null for options without an argument, and a std::string can't be built from null.
    const std::string arg = optarg ? optarg : "";
    uint64_t value = 0;
    switch (c) {
      case kAdd: s.added.push_back(arg); break;
      case kRemove:
        // The limit passed to ParseCount is what makes the cast to 32 bits below lossless;
        // --offset uses the same bound for the same reason.
        if (!ParseCount(arg, UINT32_MAX, value)) {
          error = "bad track id \"" + arg + "\" (a decimal number)";
          return Parsed::kError;
        }
        s.removed.push_back(static_cast<uint32_t>(value));
        break;
      case kReplace: {
        // Splits at the first '=', so later ones belong to the file name: "3=a=b.wav" is track 3
        // with the file "a=b.wav". A missing '=', a bad number before it or an empty name after it
        // is refused.
        const auto eq = arg.find('=');
        if (eq == std::string::npos || !ParseCount(arg.substr(0, eq), UINT32_MAX, value) || eq + 1 == arg.size()) {
          error = "bad replacement \"" + arg + "\" (ID=FILE.wav)";
          return Parsed::kError;
        }
        s.replaced.push_back({static_cast<uint32_t>(value), arg.substr(eq + 1)});
        break;
      }
      case kDelayMs:
      case kDelayFrames:
        // Both units share s.delay, so one flag covers them: giving the same option twice is
        // refused just as mixing the two is.
        if (delay_given) {
          error = "give one delay only";
          return Parsed::kError;
        }
        delay_given = true;
        // The limit leaves room for the + 1 below: 2147483646 frames become 2147483647, the
        // largest int32_t. The sign carries the unit, so 250 ms is stored as -250 and 10 frames as
        // 11. Zero keeps the delay s came in with.
        if (!ParseCount(arg, INT32_MAX - 1, value)) {
          error = "bad delay \"" + arg + "\" (a whole number)";
          return Parsed::kError;
        }
        // The mixer's delay: -ms, or frames + 1.
        if (value != 0) s.delay = c == kDelayMs ? -static_cast<int32_t>(value) : static_cast<int32_t>(value + 1);
        break;
      case 'r':
        // Parses straight into the two rate fields, so a repeated --rate replaces the earlier one.
        if (!ParseRate(arg, s.rate_num, s.rate_den)) {
          error = "bad rate \"" + arg + "\" (frames per second, such as 15, 29.97 or 30000/1001)";
          return Parsed::kError;
        }
        break;
      case kOffset:
        if (!ParseCount(arg, UINT32_MAX, value)) {
          error = "bad offset \"" + arg + "\" (bytes)";
          return Parsed::kError;
        }
        s.offset = static_cast<uint32_t>(value);
        break;
      case kLevel:
        // The upper bound is enforced here, and an accepted level of 0 is stored like any other.
        if (!ParseCount(arg, 1000, value)) {
          error = "bad level \"" + arg + "\" (0 to 1000)";
          return Parsed::kError;
        }
        s.level = static_cast<uint32_t>(value);
        break;
      case kSoundSwitches: s.sound_switches = arg; break;
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      default: error = frontend::OptionError(c, argv); return Parsed::kError;
    }
  }
  // Runs only after getopt_long has returned -1, when the options are used up and the words left
  // over are the candidates for INPUT and OUTPUT.
  return frontend::TakeNames(argc, argv, s.input, s.output, error) ? Parsed::kRun : Parsed::kError;
}

// This text isn't generated from kOptions, so an option added, renamed or given another range
// there has to be changed here by hand.
std::string UsageText() {
  return "Usage: zelmmix [OPTION]... INPUT OUTPUT\n"
         "Writes the compressed-video movie (.zlm) INPUT to OUTPUT with a new set of\n"
         "sound tracks. The video is copied as it is; OUTPUT may be INPUT.\n"
         "\n"
         "      --add=FILE.wav    add a track with the sound of FILE (repeatable; each\n"
         "                        new track gets an id no other track uses)\n"
         "      --replace=ID=FILE.wav\n"
         "                        give track ID (decimal) the sound of FILE\n"
         "      --remove=ID       drop track ID (repeatable)\n"
         "      --delay-ms=N      start the new sound after N milliseconds of silence\n"
         "      --delay-frames=N  start the new sound after N frames of silence\n"
         "  -r, --rate=RATE       new frame rate, such as 15, 29.97 or 30000/1001; the new\n"
         "                        sound is timed by it (default: the input's rate)\n"
         "      --offset=BYTES    the movie starts BYTES into INPUT (a movie inside a\n"
         "                        larger file); OUTPUT is a plain movie\n"
         "      --level=N         compression level of the new sound, 0 (the default)\n"
         "                        is the finest\n"
         "      --sound-switches=TEXT\n"
         "                        sound reader switches for every sound file (/R rate,\n"
         "                        /C channels, /S start and /E end in milliseconds, ...)\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "Sound files may be anything the kit's sound reader takes (WAV above all); the\n"
         "new sound is coded as 16-bit transform audio and lasts as long as the movie:\n"
         "shorter sound ends in silence, longer sound is cut. Tracks neither replaced\n"
         "nor removed are copied unchanged. The movie is written under a temporary\n"
         "name beside OUTPUT and takes its name only when complete; an interrupt\n"
         "cancels and leaves OUTPUT as it was.\n";
}

std::string VersionText() { return std::string("zelmmix (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace zelmmix
