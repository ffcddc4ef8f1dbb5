// orvconv: converts any input the kit reads into the output its name asks for. Sound
// output (.wav) takes the input's sound through the sound reader and its switches.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orvconv/wav_writer.h"
#include "orvutil.h"

namespace {

constexpr const char *kProgram = "orvconv";
constexpr uint32_t kReadBytes = 1 << 16;

const char kUsage[] =
    "Usage: orvconv [options] INPUT OUTPUT\n"
    "Converts INPUT into OUTPUT, whose extension says what to write:\n"
    "  .wav     the input's sound as PCM WAV\n"
    "\n"
    "INPUT is any sound input the kit reads: WAV, headerless PCM (with /Y in the sound\n"
    "switches), a palette-video or compressed-video movie's track, a movie inside a\n"
    "packaged player, the PCM sound of an AVI or QuickTime movie, or a list file (.lst)\n"
    "of such inputs.\n"
    "\n"
    "Options:\n"
    "  --sound-switches TEXT  the kit's sound switches, e.g. \"/R22050 /B8 /C1 /S1000 /E2500\":\n"
    "                         /R rate, /B bits (8 or 16), /C channels, /S and /E start and end\n"
    "                         in milliseconds (or -n: video frame n), /T track,\n"
    "                         /Y1../Y5 headerless input with /D rate and /K offset\n"
    "  -y, --overwrite        replace OUTPUT without asking\n"
    "  -h, --help             show this text\n"
    "      --version          show the version\n";

int Fail(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

std::string LowerExtension(const std::string &name) {
  const char *extension = HasExtension(name.c_str());
  std::string lower = extension ? extension : "";
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string g_last_error;

uint8_t OnMessage(const char *text, int32_t kind) {
  if (kind == 2) {
    g_last_error = text ? text : "";
    return 0;
  }
  if (text) StatusSet(text);
  return StatusCheck() ? 1 : 0;
}

int ConvertSound(const std::string &input, const std::string &output, std::string switches) {
  uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
  int32_t start = 0, end = 0;
  std::vector<char> line(switches.begin(), switches.end());
  line.push_back('\0');
  SFileCommandLine(line.data(), &rate, &bits, &channels, &start, &end, &track, &raw_format, &raw_offset);
  SFile *sound = SFileOpen(input.c_str(), rate, bits, channels, start, end, track, raw_format, raw_offset, &OnMessage);
  if (!sound) return Fail(input + ": " + (g_last_error.empty() ? "cannot be read" : g_last_error));
  const std::string temporary = output + ".tmp";
  orvconv::WavWriter wav;
  if (!wav.Open(temporary, sound->rate, sound->channels, sound->bits)) {
    SFileClose(sound);
    return Fail(output + ": " + std::strerror(errno));
  }
  std::vector<uint8_t> buffer(kReadBytes);
  bool ok = true, cancelled = false;
  while (uint32_t got = SFileGet(sound, buffer.data(), kReadBytes)) {
    if (!wav.Write({buffer.data(), got})) {
      ok = false;
      break;
    }
    if (StatusCheck()) {
      cancelled = true;
      break;
    }
  }
  const int saved = errno;
  SFileClose(sound);
  ok = wav.Finish() && ok;
  if (!ok || cancelled) {
    std::remove(temporary.c_str());
    return cancelled ? Fail("cancelled") : Fail(output + ": " + std::strerror(saved ? saved : EIO));
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary.c_str());
    return Fail(output + ": " + std::strerror(err));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string sound_switches;
  bool replace = false;
  enum { kSoundSwitches = 256, kVersion };
  const option options[] = {{"sound-switches", required_argument, nullptr, kSoundSwitches},
                            {"overwrite", no_argument, nullptr, 'y'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, kVersion},
                            {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "yh", options, nullptr)) != -1;) {
    switch (c) {
      case kSoundSwitches: sound_switches = optarg; break;
      case 'y': replace = true; break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      case kVersion: std::printf("%s %s\n", kProgram, ORV_VERSION); return 0;
      default: std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram); return 2;
    }
  }
  if (argc - optind != 2) {
    std::fprintf(stderr, "%s: need INPUT and OUTPUT\nTry '%s --help' for more information.\n", kProgram, kProgram);
    return 2;
  }
  const std::string input = argv[optind], output = argv[optind + 1];
  const std::string kind = LowerExtension(output);
  if (kind != ".wav") return Fail(output + ": no writer for '" + kind + "' output (.wav is written)");
  if (CheckForDup(input.c_str(), output.c_str()) == 0) return 1;
  if (!replace && overwrite(output.c_str(), 0) == 0) return Fail(output + ": exists, not replaced");
  StatusOpen(kProgram, output.c_str(), nullptr);
  const int status = ConvertSound(input, output, sound_switches);
  StatusClose(0);
  return status;
}
