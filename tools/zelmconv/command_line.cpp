/*
 * Turns zelmconv's argument list into a Settings value plus a verdict that tells main what to do
 * next, and supplies the help and version texts. One table joins the tool's own long options with
 * the shared encoder options, and the parsing loop handles its own codes first before offering the
 * rest to TakeZelmOption. Settings is filled while the loop runs, so after kHelp, kVersion or
 * kError it may be half filled; only kRun means that the options and both names were taken.
 */
#include "zelmconv/command_line.h"

#include <getopt.h>

#include <vector>

namespace zelmconv {
namespace {

// Codes start at 256, above any single character, so a long-only option can't be mistaken for 'h'
// or 'V' in the switch.
enum LongOnly : int { kAlpha = 256, kAudio, kSoundSwitches };

const std::vector<option> &Options() {
  // Being static, the table is built on the first call and stays in place, so the pointer handed
  // to getopt_long on each turn of the loop remains valid.
  static const std::vector<option> options = frontend::OptionTable(
      {{"alpha", required_argument, nullptr, kAlpha},
       {"audio", required_argument, nullptr, kAudio},
       {"sound-switches", required_argument, nullptr, kSoundSwitches},
       {"help", no_argument, nullptr, 'h'},
       {"version", no_argument, nullptr, 'V'}},
      {frontend::ZelmOptions()});
  return options;
}

}  // namespace

Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  frontend::RestartOptions();
  for (int c; (c = getopt_long(argc, argv, "hV", Options().data(), nullptr)) != -1;) {
    switch (c) {
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      case kAlpha: s.alpha = optarg; break;
      // Each --audio adds a track in command-line order, whereas a repeated --alpha or
      // --sound-switches replaces the earlier value.
      case kAudio: s.audio.emplace_back(optarg); break;
      case kSoundSwitches: s.sound_switches = optarg; break;
      default:
        // A code that isn't the encoder's either falls through to the error below; a taken one
        // leaves the switch and the loop goes on.
        if (const frontend::Taken taken = frontend::TakeZelmOption(c, optarg, s.zelm, error);
            taken != frontend::Taken::kNotMine) {
          if (taken == frontend::Taken::kError) return Parsed::kError;
          break;
        }
        // A nonzero optopt is shown as a character, so an unknown -x gives "unknown option -x".
        // Otherwise the message names the word getopt_long has just stepped past, argv[optind -
        // 1].
        error = optopt ? std::string("unknown option -") + static_cast<char>(optopt)
                       : std::string("unknown or incomplete option ") + argv[optind - 1];
        return Parsed::kError;
    }
  }
  return frontend::TakeNames(argc, argv, s.input, s.output, error) ? Parsed::kRun : Parsed::kError;
}

std::string UsageText() {
  return "Usage: zelmconv [OPTION]... INPUT OUTPUT\n"
         "Makes a compressed-video movie (.zlm) from a YUV4MPEG2 file (8-bit 4:2:0 or\n"
         "4:4:4) or any picture input the kit reads (stills, numbered sequences, list\n"
         "files, raw frame files, AVI, QuickTime, FLIC and palette-video movies), with\n"
         "sound tracks from any sound input the kit reads.\n"
         "\n"
         "      --kbps=N            the whole stream, video and audio, in kbit/s (1000\n"
         "                          bits): N x 125 bytes per second spread over the frames\n"
         "                          (without a rate, about one bit per pixel)\n"
         "      --max-kbps=N        a frame never takes more than its share of N kbit/s\n"
         "      --bytes-per-frame=N the size asked of each frame (instead of --kbps)\n"
         "      --key-interval=N    a key frame exactly every Nth frame (0: the first only)\n"
         "      --batch=N           frames held for look-ahead, 2 to 64 (default 8)\n"
         "      --threads=N         worker threads, 1 to 32 (the output never depends on it)\n"
         "      --scale=MODE        how a player enlarges the frames, 0 (none) to 7\n"
         "      --grey              luminance only\n"
         "      --alpha=FILE        a second input whose luminance becomes the alpha plane\n"
         "      --audio=FILE        a sound track (any sound input the kit reads, as 16-bit\n"
         "                          sound); repeat for more tracks\n"
         "      --audio-level=N     the sound coder's compression level (0 is the finest)\n"
         "      --sound-switches=TEXT  the sound reader's own switches (/R rate, /C channels,\n"
         "                          /S start, /E end, /T track, ...)\n"
         "  -h, --help              shows this text\n"
         "  -V, --version           shows the version\n"
         "\n"
         "The movie is written to OUTPUT.tmp and renamed when it is complete, so a failure\n"
         "or an interrupt never leaves a partial OUTPUT.\n";
}

std::string VersionText() { return std::string("zelmconv (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace zelmconv
