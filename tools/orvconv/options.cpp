#include "orvconv/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

namespace orvconv {
namespace {

enum : int {
  kSwitches = 256,
  kSoundSwitches,
  kSize,
  kCanvas,
  kFirst,
  kCount,
  kPaletteFrames,
  kColours,
  kPaletteFile,
  kAviCodec,
  kQuality,
  kVersion,
};

const option kOptions[] = {{"switches", required_argument, nullptr, kSwitches},
                           {"sound-switches", required_argument, nullptr, kSoundSwitches},
                           {"size", required_argument, nullptr, kSize},
                           {"canvas", required_argument, nullptr, kCanvas},
                           {"first", required_argument, nullptr, kFirst},
                           {"count", required_argument, nullptr, kCount},
                           {"rate", required_argument, nullptr, 'r'},
                           {"palette-frames", required_argument, nullptr, kPaletteFrames},
                           {"colours", required_argument, nullptr, kColours},
                           {"colors", required_argument, nullptr, kColours},
                           {"palette-file", required_argument, nullptr, kPaletteFile},
                           {"avi-codec", required_argument, nullptr, kAviCodec},
                           {"quality", required_argument, nullptr, kQuality},
                           {"overwrite", no_argument, nullptr, 'y'},
                           {"help", no_argument, nullptr, 'h'},
                           {"version", no_argument, nullptr, kVersion},
                           {nullptr, 0, nullptr, 0}};

bool Number(const char *text, long low, long high, long &value) {
  char *end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}

// "WxH", each side a number (or -1 for "keep the aspect" where allowed).
bool ParseSize(const std::string &text, int32_t &width, int32_t &height, long lowest) {
  const size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !Number(text.substr(0, x).c_str(), lowest, 16384, w) ||
      !Number(text.substr(x + 1).c_str(), lowest, 16384, h) || w == 0 || h == 0 || (w < 0 && h < 0))
    return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

// "WxH" or "WxH+X+Y" (X and Y may be negative: a border).
bool ParseCanvas(const std::string &text, InputSettings &in) {
  const size_t plus = text.find_first_of("+-", text.find('x'));
  if (!ParseSize(text.substr(0, plus), in.canvas_width, in.canvas_height, 1)) return false;
  if (plus == std::string::npos) return true;
  const size_t second = text.find_first_of("+-", plus + 1);
  long x = 0, y = 0;
  if (second == std::string::npos) return false;
  const std::string xs = text.substr(plus, second - plus), ys = text.substr(second);
  if (!Number((xs[0] == '+' ? xs.substr(1) : xs).c_str(), -16384, 16384, x) ||
      !Number((ys[0] == '+' ? ys.substr(1) : ys).c_str(), -16384, 16384, y))
    return false;
  in.x = static_cast<int32_t>(x);
  in.y = static_cast<int32_t>(y);
  return true;
}

}  // namespace

bool ParseRate(const std::string &text, uint32_t &numerator, uint32_t &denominator) {
  const size_t slash = text.find('/');
  long n = 0, d = 1;
  if (slash != std::string::npos) {
    if (!Number(text.substr(0, slash).c_str(), 1, 1000000, n) || !Number(text.substr(slash + 1).c_str(), 1, 1000000, d))
      return false;
  } else {
    const size_t dot = text.find('.');
    std::string digits = text;
    if (dot != std::string::npos) {
      const std::string fraction = text.substr(dot + 1);
      if (fraction.empty() || fraction.size() > 4) return false;
      digits = text.substr(0, dot) + fraction;
      for (size_t i = 0; i < fraction.size(); ++i) d *= 10;
    }
    if (!Number(digits.c_str(), 1, 100000000, n)) return false;
  }
  numerator = static_cast<uint32_t>(n);
  denominator = static_cast<uint32_t>(d);
  return true;
}

Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  optind = 1;
  opterr = 0;
  long value = 0;
  for (int c; (c = getopt_long(argc, argv, ":r:yh", kOptions, nullptr)) != -1;) {
    const std::string argument = optarg ? optarg : "";
    switch (c) {
      case kSwitches: s.in.switches = argument; break;
      case kSoundSwitches: s.in.sound_switches = argument; break;
      case kSize:
        if (!ParseSize(argument, s.in.width, s.in.height, -1)) {
          error = "--size needs WIDTHxHEIGHT (one side may be -1: keep the aspect)";
          return Parsed::kError;
        }
        s.in.size_given = true;
        break;
      case kCanvas:
        if (!ParseCanvas(argument, s.in)) {
          error = "--canvas needs WIDTHxHEIGHT or WIDTHxHEIGHT+X+Y";
          return Parsed::kError;
        }
        s.in.canvas_given = true;
        break;
      case kFirst:
      case kCount:
      case kPaletteFrames:
        if (!Number(argument.c_str(), 1, 0x7FFFFFFF, value)) {
          error = "a frame number or count must be a whole number from 1";
          return Parsed::kError;
        }
        (c == kFirst ? s.in.first : c == kCount ? s.in.count : s.in.palette_frames) = static_cast<uint32_t>(value);
        break;
      case 'r':
        if (!ParseRate(argument, s.in.rate_numerator, s.in.rate_denominator)) {
          error = "--rate needs frames per second, such as 15, 29.97 or 30000/1001";
          return Parsed::kError;
        }
        break;
      case kColours:
        if (!Number(argument.c_str(), 2, 256, value)) {
          error = "--colours needs a number from 2 to 256";
          return Parsed::kError;
        }
        s.in.colours = static_cast<uint32_t>(value);
        break;
      case kPaletteFile: s.in.palette_file = argument; break;
      case kAviCodec:
        if (argument != "dib" && argument != "mjpeg") {
          error = "--avi-codec is dib or mjpeg";
          return Parsed::kError;
        }
        s.avi_codec = argument == "dib" ? orv::avi::VideoCodec::kDib : orv::avi::VideoCodec::kMjpeg;
        break;
      case kQuality:
        if (!Number(argument.c_str(), 1, 100, value)) {
          error = "--quality needs a number from 1 to 100";
          return Parsed::kError;
        }
        s.quality = static_cast<int>(value);
        break;
      case 'y': s.overwrite = true; break;
      case 'h': return Parsed::kHelp;
      case kVersion: return Parsed::kVersion;
      case ':': error = std::string("option needs a value: ") + argv[optind - 1]; return Parsed::kError;
      default: error = std::string("unknown option: ") + argv[optind - 1]; return Parsed::kError;
    }
  }
  if (argc - optind != 2) {
    error = argc - optind < 2 ? "need INPUT and OUTPUT" : "too many names";
    return Parsed::kError;
  }
  s.input = argv[optind];
  s.output = argv[optind + 1];
  return Parsed::kRun;
}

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
         "  -y, --overwrite         replace existing output files without asking\n"
         "  -h, --help              show this text\n"
         "      --version           show the version\n"
         "\n"
         "Movies are written under a temporary name beside OUTPUT and take its name\n"
         "only when complete. When a conversion to still pictures fails or is cancelled,\n"
         "the pictures already written are removed.\n";
}

}  // namespace orvconv
