// Parsing vexconv's options with getopt_long.
#include "vexconv/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <vector>

#include "common/numbers.h"

#include "platform/ticks.h"

namespace vexconv {

// The sound switches' option value, clear of the list below as that list grows.
constexpr int kSoundSwitches = 512;

namespace {

// Values from 256 up cannot collide with the character codes that getopt_long returns for short
// options.
enum LongOnly : int {
  kFormat = 256, kRing, kInterlace, kDouble, kAudio, kAudioCoding, kAudioQuality, kVerify, kMaxError
};

// Built on the first call and kept for the life of the program, so the pointer passed to
// getopt_long stays valid on every pass of the loop. The picture input options come from the table
// shared with the kit's other front ends.
const std::vector<option> &Options() {
  static const std::vector<option> options = frontend::OptionTable({
    {"quality", required_argument, nullptr, 'q'},
    {"rate", required_argument, nullptr, 'r'},
    {"format", required_argument, nullptr, kFormat},
    {"ring", no_argument, nullptr, kRing},
    {"interlace", no_argument, nullptr, kInterlace},
    {"double", no_argument, nullptr, kDouble},
    {"audio", required_argument, nullptr, kAudio},
    {"audio-coding", required_argument, nullptr, kAudioCoding},
    {"audio-quality", required_argument, nullptr, kAudioQuality},
    {"sound-switches", required_argument, nullptr, kSoundSwitches},
    {"verify", no_argument, nullptr, kVerify},
    {"max-error", required_argument, nullptr, kMaxError},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
  }, {frontend::InputOptions()});
  return options;
}

using frontend::ParseCount;

}  // namespace

// Turns a rate into the movie's frame rate word: 0 for no timing, otherwise the negated number of
// ticks per frame. word is set only on success and error only on failure.
bool ParseRate(const std::string &text, int32_t &word, std::string &error) {
  uint64_t num = 0, den = 1;
  if (!frontend::ParseFraction(text, 10'000'000, num, den)) {
    error = "bad rate \"" + text + "\" (frames per second, such as 15, 29.97 or 30000/1001)";
    return false;
  }
  // Zero has to leave here, since num is the divisor below.
  if (num == 0) {
    word = 0;
    return true;
  }
  const uint64_t per_second = orv::platform::kTicksPerSecond;
  // Adding half the divisor rounds to nearest. With 100000 ticks a second, the limit the error
  // text gives, 15 becomes 100007 / 15 = 6667 and the word is -6667; 30000/1001 becomes 3337.
  const uint64_t ticks = (per_second * den + num / 2) / num;  // ticks per frame, rounded
  // The first test compares the rate itself because rounding would hide the excess: 150000 frames
  // per second still rounds to 1 tick. The second keeps the value within int32_t for the negation
  // below.
  if (num > per_second * den || ticks > 0x7FFFFFFF) {
    error = "rate \"" + text + "\" is out of range (at most 100000 frames per second)";
    return false;
  }
  word = -static_cast<int32_t>(ticks);
  return true;
}

// Fills s option by option, so after kError, kHelp or kVersion it may be half set and should not
// be used. Rules that involve several options are checked after the loop, which makes them
// independent of the order on the command line.
Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  // getopt_long keeps its place in global variables, so this has to come before the loop for a
  // repeated parse to begin at the first argument.
  frontend::RestartOptions();
  bool interlace = false, doubled = false;
  // One set of sound switches applies to every --audio input; several apply each to
  // the --audio inputs after it, until the next.
  std::string switches;
  // False while the latest --sound-switches still waits for an --audio to follow it; it starts
  // true because nothing is waiting yet.
  bool switches_used = true;
  int switches_given = 0;
  for (;;) {
    int index = 0;
    // The leading colon makes getopt_long print nothing itself and return ':' for a missing
    // argument, '?' for an unknown option. Both fall to the default branch, which supplies the
    // message.
    const int c = getopt_long(argc, argv, ":q:r:hV", Options().data(), &index);
    if (c == -1) break;
    // optarg is null for options without an argument, and a std::string must not be built from
    // null.
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      case 'q': {
        uint64_t q = 0;
        // The value goes through a 64-bit q and is narrowed only after the limit has been checked,
        // so s.options.quality never holds a rejected number.
        if (!ParseCount(arg, vexenc::kMaxQuality, q)) {
          error = "bad quality \"" + arg + "\" (0 lossless, up to " + std::to_string(vexenc::kMaxQuality) + ")";
          return Parsed::kError;
        }
        s.options.quality = static_cast<int>(q);
        break;
      }
      case kMaxError: {
        uint64_t e = 0;
        // The bound shares quality's upper limit, as both are on the same 0 to 255 scale in the
        // help text.
        if (!ParseCount(arg, vexenc::kMaxQuality, e)) {
          error = "bad largest error \"" + arg + "\" (0 for none, up to " + std::to_string(vexenc::kMaxQuality) + ")";
          return Parsed::kError;
        }
        s.options.max_error = static_cast<int>(e);
        break;
      }
      case 'r':
        if (!ParseRate(arg, s.options.frame_rate, error)) return Parsed::kError;
        // Kept apart from the rate because 0 is a valid request for no timing; the word alone
        // could not tell it from an absent option.
        s.rate_given = true;
        break;
      case kFormat:
        // Only all capitals or all small letters match; a mix such as "Vxr2" is an error.
        if (arg == "VXR2" || arg == "vxr2") {
          s.options.format = vexenc::Format::kVxr2;
        } else if (arg == "VXR4" || arg == "vxr4") {
          s.options.format = vexenc::Format::kVxr4;
        } else {
          error = "bad format \"" + arg + "\" (VXR2 or VXR4)";
          return Parsed::kError;
        }
        break;
      case kRing: s.options.ring_frame = true; break;
      case kVerify: s.options.verify = true; break;
      case kAudio:
        // Tested before the push, so the list can reach kMaxTracks but not pass it.
        if (s.audio.size() == vexenc::kMaxTracks) {
          error = "at most " + std::to_string(vexenc::kMaxTracks) + " --audio files";
          return Parsed::kError;
        }
        s.audio.push_back(arg);
        // Pushed together with the file name, so both lists keep the same length and entry i of
        // one belongs to entry i of the other. The text stored is the one in force at this point.
        s.audio_switches.push_back(switches);
        switches_used = true;
        break;
      case kSoundSwitches:
        // Replaces the text for later --audio inputs only; entries already pushed keep theirs
        // unless this turns out to be the only one given.
        switches = arg;
        switches_used = false;
        ++switches_given;
        break;
      case kAudioCoding:
        // Coding names are matched exactly, in small letters. The choice is one setting for all
        // tracks, and the last one given wins.
        if (arg == "raw") {
          s.audio_coding = orv::media::SoundCoding::kRaw;
        } else if (arg == "dpcm") {
          s.audio_coding = orv::media::SoundCoding::kDpcm;
        } else if (arg == "transform") {
          s.audio_coding = orv::media::SoundCoding::kTransform;
        } else {
          error = "bad audio coding \"" + arg + "\" (raw, dpcm or transform)";
          return Parsed::kError;
        }
        break;
      case kAudioQuality: {
        uint64_t q = 0;
        // The same pattern as --quality but with the sound coder's own limit, which the message
        // prints from the constant.
        if (!ParseCount(arg, orv::media::kMaxSoundQuality, q)) {
          error = "bad audio quality \"" + arg + "\" (0 to " + std::to_string(orv::media::kMaxSoundQuality) + ")";
          return Parsed::kError;
        }
        s.audio_quality = static_cast<uint32_t>(q);
        break;
      }
      // Only noted here; the line mode is chosen after the loop, once both flags are known.
      case kInterlace: interlace = true; break;
      case kDouble: doubled = true; break;
      // Returns at once, so later arguments are not looked at, while a mistake before it has
      // already been reported.
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      default:
        // Whatever is not handled above is offered to the shared input options, which store into
        // s.in. An option they do not know either, or a missing argument, gets its message from
        // OptionError.
        switch (frontend::TakeInputOption(c, arg, s.in, error)) {
          case frontend::Taken::kTaken: break;
          case frontend::Taken::kError: return Parsed::kError;
          case frontend::Taken::kNotMine: error = frontend::OptionError(c, argv); return Parsed::kError;
        }
        break;
    }
  }
  // A single set overrides what the loop stored, so it also reaches --audio inputs named before
  // it. With several, the stored texts stand: switches X, audio a, switches Y, audio b, audio c
  // gives X, Y, Y.
  if (switches_given == 1) {
    s.audio_switches.assign(s.audio.size(), switches);
  } else if (!switches_used) {
    error = "each of several --sound-switches applies to the --audio inputs after it, and none follows the last";
    return Parsed::kError;
  }
  if (interlace && doubled) {
    error = "--interlace and --double exclude each other";
    return Parsed::kError;
  }
  // Both flags cannot be set here, so the order of the two tests does not matter.
  s.options.line_mode = interlace ? vexenc::LineMode::kInterlaced
                                  : doubled ? vexenc::LineMode::kDoubled : vexenc::LineMode::kNormal;
  // What remains after the options are the input and output names; TakeNames reports a problem
  // with them through error.
  return frontend::TakeNames(argc, argv, s.input, s.output, error) ? Parsed::kRun : Parsed::kError;
}

// The limits and defaults in this text are typed by hand, while the parser uses constants such as
// kMaxQuality and kMaxTracks. A change to either, or to the option table, has to be carried over
// here.
std::string UsageText() {
  return "Usage: vexconv [OPTION]... INPUT OUTPUT\n"
         "Makes a palette-video movie (.vxr) from any picture input the kit reads: still\n"
         "pictures (BMP, PCX, PNG, TGA, TIFF, GIF, JPEG), numbered sequences such as\n"
         "\"shot??.png*1-40\", list files (.lst), raw frame files (\"RAWB\"), palette-video\n"
         "and compressed-video movies, FLIC, AVI and QuickTime. True-colour pictures get\n"
         "palettes built for them.\n"
         "\n"
         "Input:\n"
         "      --size=WxH    scale the pictures (0 for one side keeps the aspect)\n"
         "      --canvas=WxH+X+Y\n"
         "                    frame size of the movie and the offset of its window over\n"
         "                    the scaled picture (negative: a black border)\n"
         "      --first=N     start at frame N of the input (counted from 1)\n"
         "      --count=N     take N frames from there\n"
         "      --palette-frames=N\n"
         "                    build a new palette every N frames (default: one for all)\n"
         "      --palette-file=NAME\n"
         "                    build the palettes from the colours of NAME instead\n"
         "      --colours=N   palette entries computed palettes may use (default 256)\n"
         "      --switches=TEXT\n"
         "                    the reader's slash switches, such as \"/Z102 /;9\"; the\n"
         "                    options above take precedence\n"
         "\n"
         "Movie:\n"
         "  -q, --quality=N   0 (the default) is lossless; N (up to 255) trades loss for\n"
         "                    size: each block takes the coding of least squared colour\n"
         "                    error + N x N x its bits (8 to 24 suit most pictures)\n"
         "      --max-error=E keep every pixel within E of its source in red, green and\n"
         "                    blue (alone: the cheapest coding within E; with --quality:\n"
         "                    a bound on its choice)\n"
         "      --format=F    VXR4 (the default) or VXR2, which has no double and half\n"
         "                    full-block modes\n"
         "  -r, --rate=RATE   frames per second, such as 15, 29.97 or 30000/1001, at which\n"
         "                    the input's frames are taken; 0 for no timing (default:\n"
         "                    the input's rate)\n"
         "      --ring        add a ring frame for seamless looping\n"
         "      --interlace   show the frames on every other line\n"
         "      --double      show every line of the frames twice\n"
         "      --audio=INPUT add a sound track from any sound input the kit reads: a\n"
         "                    PCM WAV file, headerless PCM (/Y in the sound switches),\n"
         "                    a track of a palette-video or compressed-video movie,\n"
         "                    an AVI or QuickTime movie's sound, or a list file; up to\n"
         "                    7, one track each, in order\n"
         "      --sound-switches=TEXT\n"
         "                    the kit's sound switches for every --audio input (given\n"
         "                    more than once: each for the --audio inputs after it),\n"
         "                    e.g. \"/R22050 /C1 /S1000 /E5000 /T2\": /R rate, /B bits,\n"
         "                    /C channels, /S and /E start and end in milliseconds (or\n"
         "                    -n: video frame n), /T track, /Y1../Y5 headerless input\n"
         "                    with /D rate and /K offset, /L compression level (as the\n"
         "                    kit's sound writer: 100 and up is transform audio where\n"
         "                    the sound allows, the rest is the quality)\n"
         "      --audio-coding=C\n"
         "                    raw, dpcm (the default: differential PCM with Huffman\n"
         "                    codes) or transform (16-bit sound at 16000 Hz or more)\n"
         "      --audio-quality=N\n"
         "                    0 (the default) is the finest, lossless for dpcm; up to\n"
         "                    99 for smaller sound\n"
         "      --verify      decode the written movie and check every frame against\n"
         "                    what was coded; a mismatch fails with a message\n"
         "  -h, --help        show this help and exit\n"
         "  -V, --version     show the version and exit\n"
         "\n"
         "Frames whose width or height is not a multiple of 4 are padded by repeating\n"
         "their last column or row. The movie is written under a temporary name beside\n"
         "OUTPUT and takes its name only when complete. Sound plays with the frames from\n"
         "the first one; sound shorter than the movie ends in silence, longer sound is\n"
         "cut at its end.\n";
}

// Starting from a std::string makes each + append text; two bare literals could not be added.
std::string VersionText() { return std::string("vexconv (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace vexconv
