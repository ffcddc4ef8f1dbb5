// vexpack: makes a self-playing player from VexPly and a palette-video or
// compressed-video movie.
#include <getopt.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "vexpack/pack.h"

namespace {

constexpr const char *kPlayerName = "VexPly";

// The limit of 207 bytes is plain text here, while Pack checks against MaxSwitchesLength(); a
// change to the area size needs this text changed too.
constexpr const char *kUsage =
    "Usage: vexpack [OPTION]... MOVIE OUTPUT\n"
    "Makes OUTPUT, a copy of the VexPly player that plays MOVIE (a palette-video\n"
    "movie, .vxr, or a compressed-video movie, .zlm) when started without arguments.\n"
    "Switches and names given when it is started apply as well: /L2 loops the movie,\n"
    "a further name plays after it.\n"
    "\n"
    "  -p, --player=PATH     the player to copy (default: the VexPly beside vexpack)\n"
    "  -s, --switches=TEXT   default switches stored in the player, such as \"/L /S\"\n"
    "                        (at most 207 bytes)\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "OUTPUT is written under a temporary name first and renamed when complete; it\n"
    "keeps the player's permissions.\n";

// The last field of each row is the matching short letter, so both spellings reach the same case
// in main. The row of zeros ends the table for getopt_long.
constexpr option kOptions[] = {
    {"player", required_argument, nullptr, 'p'}, {"switches", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The VexPly in the directory of this program.
std::string PlayerBesideUs() {
  // readlink adds no terminating zero, so the string is built from the returned length. If the
  // link cannot be read, the bare name is used, which means the current directory. Otherwise
  // /opt/kit/vexpack gives /opt/kit/VexPly.
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return kPlayerName;
  std::string self(path, static_cast<size_t>(n));
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + kPlayerName;
}

int Fail(const std::string &message, int code) {
  std::fprintf(stderr, "vexpack: %s\n", message.c_str());
  return code;
}

}  // namespace

// Bad usage exits with 2 and a failed Pack with 1, so scripts can tell them apart. Help and
// version return as soon as they are met, before the names are checked.
int main(int argc, char **argv) {
  vexpack::Request request;
  bool player_given = false;
  // Turns off getopt's own messages, so errors come from Fail alone. The leading colon in the
  // option string makes a missing value return ':' instead of '?'.
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":p:s:hV", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'p':
        request.player = optarg;
        player_given = true;
        break;
      case 's': request.switches = optarg; break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      case 'V': std::printf("vexpack (orvkit) %s\n", ORV_VERSION); return 0;
      case ':': return Fail(std::string("option needs a value: ") + argv[optind - 1], 2);
      default: return Fail(std::string("unknown option: ") + argv[optind - 1], 2);
    }
  }
  if (argc - optind != 2) return Fail("expected MOVIE OUTPUT; try 'vexpack --help'", 2);
  request.movie = argv[optind];
  request.output = argv[optind + 1];
  if (!player_given) request.player = PlayerBesideUs();
  std::string error;
  if (!vexpack::Pack(request, error)) return Fail(error, 1);
  return 0;
}
