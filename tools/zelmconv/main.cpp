// zelmconv: a Y4M or raw frame file, and sound files for its tracks, into a
// compressed-video movie through the encoder library.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/sound_input.h"
#include "common/zelm_movie.h"
#include "zelmconv/command_line.h"
#include "zelmconv/frame_source.h"

namespace {

constexpr const char *kProgram = "zelmconv";
// The shell convention for a program ended by a signal: 128 plus SIGINT's number, 2.
constexpr int kExitInterrupted = 130;

// Set by the signal handler and polled once per frame; volatile sig_atomic_t is the type a handler
// may write portably.
volatile std::sig_atomic_t g_interrupted = 0;

int Fail(const std::string &message, int code = 1) { return frontend::Fail(kProgram, message, code); }

}  // namespace

// Inputs, alpha and sound are all opened before the movie is created, so the failures up to that
// point have no output to undo. Once the movie exists, each early return from the frame loop calls
// Discard first.
int main(int argc, char **argv) {
  zelmconv::Settings s;
  std::string error;
  switch (zelmconv::ParseCommandLine(argc, argv, s, error)) {
    case zelmconv::Parsed::kHelp: std::fputs(zelmconv::UsageText().c_str(), stdout); return 0;
    case zelmconv::Parsed::kVersion: std::fputs(zelmconv::VersionText().c_str(), stdout); return 0;
    case zelmconv::Parsed::kError: return Fail(error + "\nTry 'zelmconv --help' for more information.", 2);
    case zelmconv::Parsed::kRun: break;
  }
  frontend::WriteFilesSafely();
  auto input = zelmconv::OpenFrameSource(s.input, error);
  if (!input) return Fail(error);
  std::unique_ptr<zelmconv::FrameSource> alpha;
  if (!s.alpha.empty()) {
    alpha = zelmconv::OpenFrameSource(s.alpha, error);
    if (!alpha) return Fail(error);
    // The alpha input may be longer than the picture input, but not shorter. With 100 picture
    // frames, 120 alpha frames pass and the last 20 go unread, while 90 are refused.
    if (alpha->width() != input->width() || alpha->height() != input->height() ||
        alpha->frame_count() < input->frame_count())
      return Fail(s.alpha + ": its frames do not match " + s.input + "'s size and count");
  }
  frontend::SoundTracks tracks;
  const frontend::SoundRequest request = frontend::ParseSoundSwitches(s.sound_switches);
  for (const std::string &name : s.audio)
    if (!tracks.Add(name, request, s.zelm.audio_level, error)) return Fail(error);

  // The handler only sets the flag, because file work isn't allowed in a signal handler; the loop
  // does the discarding at the next frame boundary.
  std::signal(SIGINT, [](int) { g_interrupted = 1; });
  const uint32_t w = input->width(), h = input->height(), frames = input->frame_count();
  auto movie = frontend::ZelmMovie::Create(kProgram, s.output, s.zelm, w, h, frames, input->rate_num(),
                                           input->rate_den(), tracks, alpha != nullptr, true);
  if (!movie) return 1;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> luma;
  for (uint32_t k = 0; k < frames; ++k) {
    if (g_interrupted) {
      movie->Discard();
      return Fail("interrupted; " + s.output + " was not written", kExitInterrupted);
    }
    // One frame is taken from each input per turn, which keeps alpha frame k with picture frame k.
    if (!input->Next(pixels, error) || (alpha && !alpha->NextLuma(luma, error))) {
      movie->Discard();
      return Fail(error);
    }
    // Replaces the top byte and keeps the colour: 0xFF102030 with luma 0x80 becomes 0x80102030.
    // The size check above makes luma[i] valid for each pixel.
    if (alpha)
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t{luma[i]} << 24;
    if (!movie->Put(pixels.data())) {
      movie->Discard();
      return movie->failed() ? 1 : Fail(s.output + ": the movie could not be written");
    }
  }
  // Finish's result counts as a size only if failed() is false and it isn't zero, so both are
  // checked before the summary is printed.
  const uint32_t size = movie->Finish();
  if (movie->failed()) return 1;
  if (size == 0) return Fail(s.output + ": the movie could not be written");
  std::printf("%s: %u frames of %ux%u, %zu sound tracks, %u bytes\n", s.output.c_str(), frames, w, h,
              tracks.descriptors().size(), size);
  return 0;
}
