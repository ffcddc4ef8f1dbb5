// Parsing orvinfo's options with getopt_long.
#include "orvinfo/command_line.h"

#include <getopt.h>

namespace orvinfo {
namespace {

// Long-only options get codes from 256 up, clear of the characters that short options return.
enum LongOnly : int { kJson = 256 };

constexpr option kOptions[] = {
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Adds to s without clearing it, so a second run needs a fresh Settings or its files join the
// earlier ones.
Parsed ParseCommandLine(int argc, char **argv, Settings &s, std::string &error) {
  optind = 0;  // start afresh (GNU), so the parser can run more than once
  // getopt stays silent, because the caller prints the error text itself.
  opterr = 0;
  for (;;) {
    int index = 0;
    const int c = getopt_long(argc, argv, ":hV", kOptions, &index);
    if (c == -1) break;
    switch (c) {
      case kJson: s.json = true; break;
      // Help and version end parsing at once, so they work without a file and before later
      // arguments are checked.
      case 'h': return Parsed::kHelp;
      case 'V': return Parsed::kVersion;
      default:
        error = std::string("unknown option ") + argv[optind - 1];
        return Parsed::kError;
    }
  }
  // By default GNU getopt_long has by now moved plain arguments behind the options, so --json may
  // also follow the files.
  for (int i = optind; i < argc; ++i) s.files.emplace_back(argv[i]);
  if (s.files.empty()) {
    error = "no movie named";
    return Parsed::kError;
  }
  return Parsed::kRun;
}

std::string UsageText() {
  return "Usage: orvinfo [OPTION]... FILE...\n"
         "Prints the facts of palette-video (.vxr) and compressed-video (.zlm) movies:\n"
         "format, size, frames, rate and duration, flags, data rates and the largest\n"
         "frame, and each sound track with its coding, rate, bits and channels.\n"
         "\n"
         "      --json        print one JSON array with an object per movie\n"
         "  -h, --help        show this help and exit\n"
         "  -V, --version     show the version and exit\n"
         "\n"
         "A file that cannot be read gets one line on standard error and the exit\n"
         "status is 1; the other files are still printed.\n";
}

std::string VersionText() { return std::string("orvinfo (orvkit) ") + ORV_VERSION + "\n"; }

}  // namespace orvinfo
