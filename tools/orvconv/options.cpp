// Parsing orvconv's options with getopt_long.
#include "orvconv/options.h"

#include <getopt.h>

#include <vector>

#include "common/numbers.h"

namespace orvconv {
namespace {

enum : int {
  // Starts past the largest unsigned char value, so a long option's code cannot equal a short
  // option's letter, and stays below the encoder options' codes from 1100.
  kSoundSwitches = 256,
  kAviCodec,
  kQuality,
  kVersion,
};

// Built on the first call and kept for the life of the process, so the pointer given to
// getopt_long stays valid. No length goes with that pointer: the joined table has to end in an
// all-zero entry. Options with a short form return its letter, so --rate and -r reach the same
// case.
const std::vector<option> &Options() {
  static const std::vector<option> options = frontend::OptionTable(
      {{"sound-switches", required_argument, nullptr, kSoundSwitches},
       {"rate", required_argument, nullptr, 'r'},
       {"avi-codec", required_argument, nullptr, kAviCodec},
       {"quality", required_argument, nullptr, kQuality},
       {"overwrite", no_argument, nullptr, 'y'},
       {"help", no_argument, nullptr, 'h'},
       {"version", no_argument, nullptr, kVersion}},
      {frontend::InputOptions(), frontend::ZelmOptions()});
  return options;
}

}  // namespace

// Options are handled in command-line order, and a repeated single-value option such as --quality
// keeps its last value. --help and --version return at once, without needing INPUT and OUTPUT, but
// an error earlier on the line wins: "--quality 0 --help" is kError.
Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  // getopt_long keeps its position in global variables, so a scan has to begin from a reset state.
  frontend::RestartOptions();
  // The leading colon silences getopt_long's own messages and makes a missing argument come back
  // as ':' instead of '?'. Neither has a case below, so both go through the default branch to
  // OptionError.
  for (int c; (c = getopt_long(argc, argv, ":r:yh", Options().data(), nullptr)) != -1;) {
    // optarg is null for options without an argument, and a std::string must not be built from
    // null.
    const std::string argument = optarg ? optarg : "";
    switch (c) {
      case kSoundSwitches: s.sound_switches = argument; break;
      case 'r':
        if (!frontend::ParseRate(argument, s.rate_numerator, s.rate_denominator)) {
          error = "bad rate \"" + argument + "\" (frames per second, such as 15, 29.97 or 30000/1001)";
          return Parsed::kError;
        }
        break;
      case kAviCodec:
        if (argument != "dib" && argument != "mjpeg") {
          error = "bad AVI codec \"" + argument + "\" (dib or mjpeg)";
          return Parsed::kError;
        }
        // The check above leaves two possible names, so whatever is not "dib" is "mjpeg" here. A
        // new codec needs both places changed.
        s.avi_codec = argument == "dib" ? orv::avi::VideoCodec::kDib : orv::avi::VideoCodec::kMjpeg;
        break;
      case kQuality: {
        uint64_t value = 0;
        // ParseCount bounds the value from above only, so 0 is refused separately: ConvertPictures
        // reads a quality of 0 as not given and keeps the writer's own defaults.
        if (!frontend::ParseCount(argument, 100, value) || value == 0) {
          error = "bad quality \"" + argument + "\" (1 to 100)";
          return Parsed::kError;
        }
        s.quality = static_cast<int>(value);
        break;
      }
      case 'y': s.overwrite = true; break;
      case 'h': return Parsed::kHelp;
      case kVersion: return Parsed::kVersion;
      default: {
        // Codes unknown to this switch are offered to the input options first, then to the encoder
        // options. A kError from the first is not passed on, so its message survives.
        frontend::Taken taken = frontend::TakeInputOption(c, argument, s.in, error);
        // The raw optarg is passed, since TakeZelmOption takes a pointer and handles null itself.
        if (taken == frontend::Taken::kNotMine) taken = frontend::TakeZelmOption(c, optarg, s.zelm, error);
        if (taken == frontend::Taken::kError) return Parsed::kError;
        // Reached with kNotMine when both groups declined, which is also how '?' and ':' end up
        // here; `argv` lets the message name the offending word.
        if (taken == frontend::Taken::kNotMine) {
          error = frontend::OptionError(c, argv);
          return Parsed::kError;
        }
      }
    }
  }
  // The names are read once getopt_long has consumed the options; a problem with them is reported
  // like a bad option, and main exits with 2.
  return frontend::TakeNames(argc, argv, s.input, s.output, error) ? Parsed::kRun : Parsed::kError;
}

// The ranges and defaults in this text are typed by hand and have to follow the code: 1 to 100 for
// quality in ParseCommandLine, 2 to 64, 1 to 32 and 0 to 7 in TakeZelmOption, and the batch
// default of 8 in ZelmSettings. The literals join into one string, so each line carries its own
// newline.
std::string UsageText() {
  return "Usage: orvconv [options] INPUT OUTPUT\n"
         "Converts INPUT into OUTPUT, whose extension says what to write:\n"
         "  .bmp .jpg .png .tga .tif .pcx .gif\n"
         "           numbered still pictures (out000.png, out001.png, ...; a single frame\n"
         "           gets no number); .pcx and .gif hold 8-bit pictures\n"
         "  .avi     AVI video, with the input's sound as PCM when it has some\n"
         "  .flc .fli\n"
         "           FLIC animation (8-bit; an odd width is widened to a multiple of 4)\n"
         "  .vxr     palette-video movie\n"
         "  .zlm     compressed-video movie (true colour), with the input's sound as a\n"
         "           track when it has some\n"
         "  .wav     the input's sound as PCM WAV\n"
         "\n"
         "INPUT is anything the kit reads: still pictures, numbered sequences (name the\n"
         "first file), list files (.lst), raw frame files, palette-video and\n"
         "compressed-video movies, FLIC, AVI and QuickTime, and sound files for .wav.\n"
         "\n"
         "Options:\n"
         "      --size WxH          scale the frames (-1 for one side keeps the aspect)\n"
         "      --canvas WxH[+X+Y]  frame size of the output, the picture placed at X,Y\n"
         "      --first N           start at frame N (from 1)\n"
         "      --count N           convert N frames\n"
         "  -r, --rate RATE         frames per second, such as 15, 29.97 or 30000/1001\n"
         "      --colours N         8-bit output with palettes of N entries (2..256); also\n"
         "                          makes .bmp, .png, .tif and .avi output 8-bit\n"
         "      --palette-frames N  frames that share one computed palette\n"
         "      --palette-file FILE take the palette from FILE\n"
         "      --avi-codec C       dib (uncompressed, the default) or mjpeg\n"
         "      --quality N         JPEG quality 1..100 (stills: 100, Motion-JPEG: 90)\n"
         "      --switches TEXT     the kit's picture switches, e.g. \"/W320 /H240\"\n"
         "      --sound-switches TEXT\n"
         "                          the kit's sound switches, e.g. \"/R22050 /B8 /C1\"\n"
         "\n"
         "Compressed-video output (.zlm):\n"
         "      --kbps N            the whole stream, video and audio, in kbit/s\n"
         "                          (without a rate, about one bit per pixel)\n"
         "      --max-kbps N        a frame never takes more than its share of N kbit/s\n"
         "      --bytes-per-frame N the size asked of each frame (instead of --kbps)\n"
         "      --key-interval N    a key frame exactly every Nth frame (0: the first only)\n"
         "      --batch N           frames held for look-ahead, 2 to 64 (default 8)\n"
         "      --threads N         worker threads, 1 to 32 (the output never depends on it)\n"
         "      --scale MODE        how a player enlarges the frames, 0 (none) to 7\n"
         "      --grey              luminance only\n"
         "      --audio-level N     the sound coder's compression level (0 is the finest)\n"
         "\n"
         "  -y, --overwrite         replace existing output files without asking\n"
         "  -h, --help              show this text\n"
         "      --version           show the version\n"
         "\n"
         "Movies are written under a temporary name beside OUTPUT and take its name\n"
         "only when complete. When a conversion to still pictures fails or is cancelled,\n"
         "the pictures already written are removed.\n";
}

}  // namespace orvconv
