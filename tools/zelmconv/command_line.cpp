#include "zelmconv/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>

namespace zelmconv {
namespace {

enum LongOnly : int {
  kKbps = 256,
  kMaxKbps,
  kBytesPerFrame,
  kKeyInterval,
  kBatch,
  kThreads,
  kScale,
  kGrey,
  kAlpha,
  kAudio,
  kAudioLevel,
  kSoundSwitches,
};

constexpr option kOptions[] = {
    {"kbps", required_argument, nullptr, kKbps},
    {"max-kbps", required_argument, nullptr, kMaxKbps},
    {"bytes-per-frame", required_argument, nullptr, kBytesPerFrame},
    {"key-interval", required_argument, nullptr, kKeyInterval},
    {"batch", required_argument, nullptr, kBatch},
    {"threads", required_argument, nullptr, kThreads},
    {"scale", required_argument, nullptr, kScale},
    {"grey", no_argument, nullptr, kGrey},
    {"alpha", required_argument, nullptr, kAlpha},
    {"audio", required_argument, nullptr, kAudio},
    {"audio-level", required_argument, nullptr, kAudioLevel},
    {"sound-switches", required_argument, nullptr, kSoundSwitches},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

bool ParseCount(const char *text, uint64_t limit, uint64_t &value) {
  const std::string s = text ? text : "";
  if (s.empty() || s.size() > 12 || !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return false;
  value = std::stoull(s);
  return value <= limit;
}

}  // namespace

Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  optind = 1;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "hV", kOptions, nullptr)) != -1;) {
    uint64_t v = 0;
    auto count = [&](const char *what, uint64_t limit) {
      if (ParseCount(optarg, limit, v)) return true;
      error = std::string("bad ") + what + " \"" + (optarg ? optarg : "") + "\"";
      return false;
    };
    switch (c) {
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      case kKbps: if (!count("--kbps", 1'000'000'000)) return Parsed::kError; s.kbps = v; break;
      case kMaxKbps: if (!count("--max-kbps", 1'000'000'000)) return Parsed::kError; s.max_kbps = v; break;
      case kBytesPerFrame: if (!count("--bytes-per-frame", 0xFFFFFFFFu)) return Parsed::kError; s.bytes_per_frame = v; break;
      case kKeyInterval: if (!count("--key-interval", 0xFFFFFFFFu)) return Parsed::kError; s.key_interval = static_cast<uint32_t>(v); break;
      case kBatch: if (!count("--batch (2 to 64)", 64) || v < 2) return Parsed::kError; s.batch = static_cast<uint32_t>(v); break;
      case kThreads: if (!count("--threads (1 to 32)", 32) || v < 1) return Parsed::kError; s.threads = static_cast<uint32_t>(v); break;
      case kScale: if (!count("--scale (0 to 7)", 7)) return Parsed::kError; s.scale = static_cast<uint32_t>(v); break;
      case kGrey: s.grey = true; break;
      case kAlpha: s.alpha = optarg; break;
      case kAudio: s.audio.emplace_back(optarg); break;
      case kAudioLevel: if (!count("--audio-level", 255)) return Parsed::kError; s.audio_level = static_cast<uint32_t>(v); break;
      case kSoundSwitches: s.sound_switches = optarg; break;
      default:
        error = optopt ? std::string("unknown option -") + static_cast<char>(optopt)
                       : std::string("unknown or incomplete option ") + argv[optind - 1];
        return Parsed::kError;
    }
  }
  if (argc - optind != 2) {
    error = "an INPUT and an OUTPUT are needed";
    return Parsed::kError;
  }
  s.input = argv[optind];
  s.output = argv[optind + 1];
  return Parsed::kRun;
}

std::string UsageText() {
  return "Usage: zelmconv [OPTION]... INPUT OUTPUT\n"
         "Makes a compressed-video movie (.zlm) from a YUV4MPEG2 file (8-bit 4:2:0 or\n"
         "4:4:4) or a raw frame file (\"RAWB\"), with sound tracks from WAV files.\n"
         "\n"
         "      --kbps=N            the whole stream, video and audio, in kbit/s (1000\n"
         "                          bits): N x 125 bytes per second spread over the frames\n"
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
