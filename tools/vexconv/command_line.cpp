// Parsing vexconv's options with getopt_long.
#include "vexconv/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cstdlib>

#include "platform/ticks.h"

namespace vexconv {
namespace {

enum LongOnly : int { kFormat = 256, kRing, kInterlace, kDouble, kAudio, kAudioCoding, kAudioQuality, kVerify, kMaxError };

constexpr option kOptions[] = {
    {"quality", required_argument, nullptr, 'q'},
    {"rate", required_argument, nullptr, 'r'},
    {"format", required_argument, nullptr, kFormat},
    {"ring", no_argument, nullptr, kRing},
    {"interlace", no_argument, nullptr, kInterlace},
    {"double", no_argument, nullptr, kDouble},
    {"audio", required_argument, nullptr, kAudio},
    {"audio-coding", required_argument, nullptr, kAudioCoding},
    {"audio-quality", required_argument, nullptr, kAudioQuality},
    {"verify", no_argument, nullptr, kVerify},
    {"max-error", required_argument, nullptr, kMaxError},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Digits only, at most `limit`.
bool ParseCount(const std::string &text, uint64_t limit, uint64_t &value) {
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= limit;
}

// "n", "n.ddd" as a fraction.
bool ParseDecimal(const std::string &text, uint64_t &numerator, uint64_t &denominator) {
  const auto dot = text.find('.');
  uint64_t whole = 0, part = 0;
  denominator = 1;
  if (dot == std::string::npos) {
    if (!ParseCount(text, 10'000'000, whole)) return false;
  } else {
    const std::string a = text.substr(0, dot), b = text.substr(dot + 1);
    if ((!a.empty() && !ParseCount(a, 10'000'000, whole)) || b.empty() || b.size() > 6 || (a.empty() && b.empty()))
      return false;
    if (!ParseCount(b, 999'999, part)) return false;
    for (size_t i = 0; i < b.size(); ++i) denominator *= 10;
  }
  numerator = whole * denominator + part;
  return true;
}

}  // namespace

bool ParseRate(const std::string &text, int32_t &word, std::string &error) {
  uint64_t num = 0, den = 1;
  const auto slash = text.find('/');
  bool ok;
  if (slash == std::string::npos) {
    ok = ParseDecimal(text, num, den);
  } else {
    uint64_t n2 = 0, d2 = 1, n1 = 0, d1 = 1;
    ok = ParseDecimal(text.substr(0, slash), n1, d1) && ParseDecimal(text.substr(slash + 1), n2, d2) && n2 != 0;
    num = n1 * d2;
    den = d1 * n2;
  }
  if (!ok) {
    error = "bad rate \"" + text + "\" (frames per second, such as 15, 29.97 or 30000/1001)";
    return false;
  }
  if (num == 0) {
    word = 0;
    return true;
  }
  const uint64_t per_second = orv::platform::kTicksPerSecond;
  const uint64_t ticks = (per_second * den + num / 2) / num;  // ticks per frame, rounded
  if (num > per_second * den || ticks > 0x7FFFFFFF) {
    error = "rate \"" + text + "\" is out of range (at most 100000 frames per second)";
    return false;
  }
  word = -static_cast<int32_t>(ticks);
  return true;
}

Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  optind = 0;  // start afresh (GNU), so the parser can run more than once
  opterr = 0;
  bool interlace = false, doubled = false;
  for (;;) {
    int index = 0;
    const int c = getopt_long(argc, argv, ":q:r:hV", kOptions, &index);
    if (c == -1) break;
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      case 'q': {
        uint64_t q = 0;
        if (!ParseCount(arg, vexenc::kMaxQuality, q)) {
          error = "bad quality \"" + arg + "\" (0 lossless, up to " + std::to_string(vexenc::kMaxQuality) + ")";
          return Parsed::kError;
        }
        s.options.quality = static_cast<int>(q);
        break;
      }
      case kMaxError: {
        uint64_t e = 0;
        if (!ParseCount(arg, vexenc::kMaxQuality, e)) {
          error = "bad largest error \"" + arg + "\" (0 for none, up to " + std::to_string(vexenc::kMaxQuality) + ")";
          return Parsed::kError;
        }
        s.options.max_error = static_cast<int>(e);
        break;
      }
      case 'r':
        if (!ParseRate(arg, s.options.frame_rate, error)) return Parsed::kError;
        s.rate_given = true;
        break;
      case kFormat:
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
        if (s.audio.size() == vexenc::kMaxTracks) {
          error = "at most " + std::to_string(vexenc::kMaxTracks) + " --audio files";
          return Parsed::kError;
        }
        s.audio.push_back(arg);
        break;
      case kAudioCoding:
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
        if (!ParseCount(arg, orv::media::kMaxSoundQuality, q)) {
          error = "bad audio quality \"" + arg + "\" (0 to " + std::to_string(orv::media::kMaxSoundQuality) + ")";
          return Parsed::kError;
        }
        s.audio_quality = static_cast<uint32_t>(q);
        break;
      }
      case kInterlace: interlace = true; break;
      case kDouble: doubled = true; break;
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      case ':':
        error = std::string("option ") + argv[optind - 1] + " needs a value";
        return Parsed::kError;
      default:
        error = std::string("unknown option ") + argv[optind - 1];
        return Parsed::kError;
    }
  }
  if (interlace && doubled) {
    error = "--interlace and --double exclude each other";
    return Parsed::kError;
  }
  s.options.line_mode = interlace ? vexenc::LineMode::kInterlaced
                                  : doubled ? vexenc::LineMode::kDoubled : vexenc::LineMode::kNormal;
  if (argc - optind != 2) {
    error = argc - optind < 2 ? "an input and an output name are needed" : "too many names";
    return Parsed::kError;
  }
  s.input = argv[optind];
  s.output = argv[optind + 1];
  return Parsed::kRun;
}

std::string UsageText() {
  return "Usage: vexconv [OPTION]... INPUT OUTPUT\n"
         "Makes a palette-video movie (.vxr) from a raw frame file (\"RAWB\").\n"
         "\n"
         "  -q, --quality=N   0 (the default) is lossless; N (up to 255) trades loss for\n"
         "                    size: each block takes the coding of least squared colour\n"
         "                    error + N x N x its bits (8 to 24 suit most pictures)\n"
         "      --max-error=E keep every pixel within E of its source in red, green and\n"
         "                    blue (alone: the cheapest coding within E; with --quality:\n"
         "                    a bound on its choice)\n"
         "      --format=F    VXR4 (the default) or VXR2, which has no double and half\n"
         "                    full-block modes\n"
         "  -r, --rate=RATE   frames per second, such as 15, 29.97 or 30000/1001; 0 for\n"
         "                    no timing (default: the input's rate)\n"
         "      --ring        add a ring frame for seamless looping\n"
         "      --interlace   show the frames on every other line\n"
         "      --double      show every line of the frames twice\n"
         "      --audio=FILE  add a sound track from a PCM WAV file (8 or 16 bits, mono\n"
         "                    or stereo); up to 7, one track each, in order\n"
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

std::string VersionText() { return std::string("vexconv (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace vexconv
