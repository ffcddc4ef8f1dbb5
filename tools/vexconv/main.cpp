// vexconv: converts a raw frame file into a palette-video movie.
#include <cstdio>
#include <string>

#include "vexconv/command_line.h"
#include "vexconv/rawb_reader.h"
#include "vexenc/encoder.h"

namespace {

int Fail(const std::string &message, int code = 1) {
  std::fprintf(stderr, "vexconv: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  vexconv::Settings settings;
  std::string error;
  switch (vexconv::ParseCommandLine(argc, argv, settings, error)) {
    case vexconv::Parsed::kHelp: std::fputs(vexconv::UsageText().c_str(), stdout); return 0;
    case vexconv::Parsed::kVersion: std::fputs(vexconv::VersionText().c_str(), stdout); return 0;
    case vexconv::Parsed::kError: return Fail(error + "\nTry 'vexconv --help' for more information.", 2);
    case vexconv::Parsed::kRun: break;
  }
  auto input = vexconv::RawbReader::Open(settings.input, error);
  if (!input) return Fail(error);
  if (!settings.rate_given) settings.options.frame_rate = input->frame_rate();
  auto encoder = vexenc::Encoder::Create(settings.options, input->width(), input->height(), error);
  if (!encoder) return Fail(error);
  for (uint32_t i = 0; i < input->frame_count(); ++i) {
    if (!input->Next(error)) return Fail(error);
    if (!encoder->AddFrame(input->pixels(), input->palette())) return Fail(encoder->error());
  }
  if (!encoder->Write(settings.output)) return Fail(encoder->error());
  std::printf("%s: %u frames of %ux%u, %llu bytes\n", settings.output.c_str(), encoder->frames(),
              encoder->width(), encoder->height(), static_cast<unsigned long long>(encoder->bytes_written()));
  return 0;
}
