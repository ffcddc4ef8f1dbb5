// Parsing vexconv's options with getopt_long.
#include "vexconv/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cstdlib>

#include "platform/ticks.h"

namespace vexconv {

// The sound switches' option value, clear of the list below as that list grows.
constexpr int kSoundSwitches = 512;

namespace {

enum LongOnly : int {
  kFormat = 256, kRing, kInterlace, kDouble, kAudio, kAudioCoding, kAudioQuality, kVerify, kMaxError,
  kSwitches, kSize, kCanvas, kFirst, kCount, kPaletteFrames, kPaletteFile, kColours
};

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
    {"sound-switches", required_argument, nullptr, kSoundSwitches},
    {"verify", no_argument, nullptr, kVerify},
    {"max-error", required_argument, nullptr, kMaxError},
    {"switches", required_argument, nullptr, kSwitches},
    {"size", required_argument, nullptr, kSize},
    {"canvas", required_argument, nullptr, kCanvas},
    {"first", required_argument, nullptr, kFirst},
    {"count", required_argument, nullptr, kCount},
    {"palette-frames", required_argument, nullptr, kPaletteFrames},
    {"palette-file", required_argument, nullptr, kPaletteFile},
    {"colours", required_argument, nullptr, kColours},
    {"colors", required_argument, nullptr, kColours},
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

// A signed whole number of at most 5 digits, from text[at]; at moves past it.
bool TakeSigned(const std::string &text, size_t &at, bool sign_needed, int32_t &value) {
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  } else if (sign_needed) {
    return false;
  }
  const size_t begin = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 6) ++at;
  uint64_t magnitude = 0;
  if (!ParseCount(text.substr(begin, at - begin), 16384, magnitude)) return false;
  value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  return true;
}

// "WxH": sides of 1 to 16384, or 0 for one side to keep the picture's aspect.
bool ParseSize(const std::string &text, int32_t &width, int32_t &height) {
  size_t at = 0;
  if (!TakeSigned(text, at, false, width) || at >= text.size() || text[at] != 'x') return false;
  ++at;
  if (!TakeSigned(text, at, false, height) || at != text.size()) return false;
  if (width < 0 || height < 0 || (width == 0 && height == 0)) return false;
  if (width == 0) width = -1;
  if (height == 0) height = -1;
  return true;
}

// "WxH+X+Y": the canvas and where its window lies over the scaled picture (negative
// offsets leave a black border).
bool ParseCanvas(const std::string &text, InputSettings &in) {
  size_t at = 0;
  if (!TakeSigned(text, at, false, in.canvas_width) || at >= text.size() || text[at] != 'x') return false;
  ++at;
  if (!TakeSigned(text, at, false, in.canvas_height)) return false;
  in.x = in.y = 0;
  if (at < text.size() && (!TakeSigned(text, at, true, in.x) || !TakeSigned(text, at, true, in.y))) return false;
  return at == text.size() && in.canvas_width > 0 && in.canvas_height > 0;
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
  // One set of sound switches applies to every --audio input; several apply each to
  // the --audio inputs after it, until the next.
  std::string switches;
  bool switches_used = true;
  int switches_given = 0;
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
        s.audio_switches.push_back(switches);
        switches_used = true;
        break;
      case kSoundSwitches:
        switches = arg;
        switches_used = false;
        ++switches_given;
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
      case kSwitches: s.in.switches = arg; break;
      case kSize:
        if (!ParseSize(arg, s.in.width, s.in.height)) {
          error = "bad size \"" + arg + "\" (WxH, 1 to 16384 each; 0 for one side keeps the aspect)";
          return Parsed::kError;
        }
        s.in.size_given = true;
        break;
      case kCanvas:
        if (!ParseCanvas(arg, s.in)) {
          error = "bad canvas \"" + arg + "\" (WxH+X+Y, such as 640x400+0+0 or 400x300-40-30)";
          return Parsed::kError;
        }
        s.in.canvas_given = true;
        break;
      case kFirst:
      case kCount:
      case kPaletteFrames:
      case kColours: {
        uint64_t n = 0;
        const uint64_t limit = c == kColours ? 256 : c == kPaletteFrames ? 65536 : 16777215;
        if (!ParseCount(arg, limit, n) || n == 0) {
          error = std::string("bad ") + (c == kFirst ? "first frame" : c == kCount ? "frame count" :
                  c == kColours ? "colour count" : "frames per palette") + " \"" + arg + "\" (1 to " +
                  std::to_string(limit) + ")";
          return Parsed::kError;
        }
        uint32_t &field = c == kFirst ? s.in.first : c == kCount ? s.in.count : c == kColours ? s.in.colours
                                                                                            : s.in.palette_frames;
        field = static_cast<uint32_t>(n);
        break;
      }
      case kPaletteFile: s.in.palette_file = arg; break;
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

std::string VersionText() { return std::string("vexconv (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace vexconv
