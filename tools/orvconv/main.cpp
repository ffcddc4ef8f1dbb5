// orvconv: converts any input the kit reads into the output its name asks for: numbered
// still pictures, AVI, FLIC, palette-video or compressed-video movies, or the input's
// sound as WAV.
#include <cstdio>
#include <string>

#include "common/program.h"
#include "orvconv/convert.h"
#include "orvconv/options.h"
#include "orvutil.h"

int main(int argc, char **argv) {
  using namespace orvconv;
  Settings settings;
  std::string error;
  switch (ParseCommandLine(argc, argv, settings, error)) {
    case Parsed::kHelp: std::fputs(UsageText().c_str(), stdout); return 0;
    case Parsed::kVersion: std::printf("orvconv %s\n", ORV_VERSION); return 0;
    case Parsed::kError:
      std::fprintf(stderr, "orvconv: %s\nTry 'orvconv --help' for more information.\n", error.c_str());
      return 2;
    case Parsed::kRun: break;
  }
  frontend::WriteFilesSafely();
  const std::string &output = settings.output;
  const OutputKind kind = KindOf(output);
  if (kind == OutputKind::kUnknown) {
    const char *extension = HasExtension(output.c_str());
    return Fail(output + ": no writer for '" + (extension ? extension : "") + "' output (see --help)");
  }
  if (CheckForDup(settings.input.c_str(), output.c_str()) == 0) return 1;
  // Still pictures are asked about by the writer, which knows the first file's name.
  if (kind != OutputKind::kStills && !settings.overwrite && overwrite(output.c_str(), 0) == 0)
    return Fail(output + ": exists, not replaced");
  switch (kind) {
    case OutputKind::kWave: return ConvertSound(settings);
    case OutputKind::kVexor: return ConvertToVexor(settings);
    case OutputKind::kZelm: return ConvertToZelm(settings);
    default: return ConvertPictures(settings, kind);
  }
}
