// vexconv: converts any picture input the kit reads, and WAV files for its sound
// tracks, into a palette-video movie.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexconv/command_line.h"
#include "vexconv/picture_input.h"
#include "vexconv/sound_input.h"
#include "vex/encoder/encoder.h"
#include "vex/encoder/sound_track.h"
#include "orvutil.h"
#include "orvutil/status/interrupt.h"

namespace {

int Fail(const std::string &message, int code = 1) {
  std::fprintf(stderr, "vexconv: %s\n", message.c_str());
  return code;
}

// Progress and cancel: on a terminal the status line shows each frame and Ctrl-C asks
// whether to stop; elsewhere an interrupt stops at once. Either way the movie is
// only ever written whole, so a cancel leaves no output and no temporary file.
class Progress {
 public:
  explicit Progress(const std::string &output) : shown_(isatty(STDERR_FILENO) == 1) {
    if (shown_) shown_ = StatusOpen("vexconv", output.c_str(), nullptr) == 1;
    if (!shown_) watch_.emplace();
  }
  ~Progress() {
    if (shown_) StatusClose(0);
  }
  // False when the user asked to stop.
  bool Frame(uint32_t index, uint32_t count) {
    if (!shown_) return watch_->Take() == 0;
    char text[64];
    std::snprintf(text, sizeof text, "Compressing frame %u of %u", index + 1, count);
    StatusSet(text);
    return StatusCheck() == 0;
  }

 private:
  bool shown_;
  std::optional<orv::status::InterruptWatch> watch_;
};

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
  auto input = vexconv::PictureInput::Open(settings, error);
  if (!input) return Fail(error);
  if (!settings.rate_given) settings.options.frame_rate = input->frame_rate();
  std::vector<std::unique_ptr<vexenc::SoundTrack>> tracks;
  if (!vexconv::OpenSoundTracks(settings, input->frame_count(), tracks, error)) return Fail(error);
  for (size_t k = 0; k < tracks.size(); ++k) settings.options.track_info[k] = tracks[k]->track_info();
  // The first frame is read before the encoder takes memory for the frame size, so a
  // file whose header promises a size its content lacks costs nothing.
  if (!input->Next(error)) return Fail(error);
  auto encoder = vexenc::Encoder::Create(settings.options, input->width(), input->height(), error);
  if (!encoder) return Fail(error);
  std::array<std::vector<uint8_t>, vexenc::kMaxTracks> bodies;
  vexenc::AudioChunks chunks;
  Progress progress(settings.output);
  for (uint32_t i = 0; i < input->frame_count(); ++i) {
    if (!progress.Frame(i, input->frame_count())) return Fail("cancelled; " + settings.output + " was not written");
    if (i > 0 && !input->Next(error)) return Fail(error);
    for (size_t k = 0; k < tracks.size(); ++k) {
      if (!tracks[k]->Next(bodies[k], error)) return Fail(settings.audio[k] + ": " + error);
      chunks[k] = bodies[k];
    }
    if (!encoder->AddFrame(input->pixels(), std::span<const uint8_t>(input->palette(), 768), chunks)) {
      return Fail(encoder->error());
    }
  }
  if (!encoder->Write(settings.output)) return Fail(encoder->error());
  std::printf("%s: %u frames of %ux%u, %zu sound tracks, %llu bytes\n", settings.output.c_str(), encoder->frames(),
              encoder->width(), encoder->height(), tracks.size(),
              static_cast<unsigned long long>(encoder->bytes_written()));
  return 0;
}
