// vexconv: converts any picture input the kit reads, and WAV files for its sound
// tracks, into a palette-video movie.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/picture_input.h"
#include "common/program.h"
#include "common/progress.h"
#include "vexconv/command_line.h"
#include "vexconv/sound_input.h"
#include "vex/encoder/encoder.h"
#include "vex/encoder/sound_track.h"
#include "orvutil.h"

namespace {

constexpr const char *kProgram = "vexconv";

int Fail(const std::string &message, int code = 1) { return frontend::Fail(kProgram, message, code); }

// Raw frame files may give no rate (a rate word of 0): their movies keep no timing, as
// the reader's stand-in rate would give them one.
bool RawWithoutRate(const std::string &name, const GFile &file) {
  if (file.type != GFILE_TYPE_RAW) return false;
  std::FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  uint8_t header[20] = {};
  const bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  return whole && (header[16] | header[17] | header[18] | header[19]) == 0;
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
  frontend::WriteFilesSafely();
  frontend::ReadChoices choices;
  choices.colour = frontend::Colour::kSwitchesOrIndexed;
  if (settings.rate_given) choices.input_frame_rate = settings.options.frame_rate;
  auto input = frontend::PictureInput::Open(settings.input, settings.in, choices, error);
  if (!input) return Fail(error);
  if (!settings.rate_given)
    settings.options.frame_rate = RawWithoutRate(settings.input, input->file()) ? 0 : input->file().frame_time;
  std::vector<std::unique_ptr<vexenc::SoundTrack>> tracks;
  if (!vexconv::OpenSoundTracks(settings, input->frame_count(), tracks, error)) return Fail(error);
  for (size_t k = 0; k < tracks.size(); ++k) settings.options.track_info[k] = tracks[k]->track_info();
  // The first frame is read before the encoder takes memory for the frame size, so a
  // file whose header promises a size its content lacks costs nothing.
  if (!input->Next(error)) return Fail(error);
  std::vector<uint8_t> pixels;
  input->PackIndices(pixels);
  auto encoder = vexenc::Encoder::Create(settings.options, input->width(), input->height(), error);
  if (!encoder) return Fail(error);
  std::array<std::vector<uint8_t>, vexenc::kMaxTracks> bodies;
  vexenc::AudioChunks chunks;
  // The movie is only ever written whole, so a cancel leaves no output and no
  // temporary file.
  frontend::Progress progress(kProgram, settings.output, "Compressing");
  for (uint32_t i = 0; i < input->frame_count(); ++i) {
    if (!progress.Frame(i, input->frame_count())) return Fail("cancelled; " + settings.output + " was not written");
    if (i > 0) {
      if (!input->Next(error)) return Fail(error);
      input->PackIndices(pixels);
    }
    for (size_t k = 0; k < tracks.size(); ++k) {
      if (!tracks[k]->Next(bodies[k], error)) return Fail(settings.audio[k] + ": " + error);
      chunks[k] = bodies[k];
    }
    if (!encoder->AddFrame(pixels, std::span<const uint8_t>(input->palette(), 768), chunks)) {
      return Fail(encoder->error());
    }
  }
  if (!encoder->Write(settings.output)) return Fail(encoder->error());
  std::printf("%s: %u frames of %ux%u, %zu sound tracks, %llu bytes\n", settings.output.c_str(), encoder->frames(),
              encoder->width(), encoder->height(), tracks.size(),
              static_cast<unsigned long long>(encoder->bytes_written()));
  return 0;
}
