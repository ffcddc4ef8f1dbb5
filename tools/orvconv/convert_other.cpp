// The outputs that do not go through the graphics writer: palette-video movies through
// the palette-video encoder, and sound as WAV through the sound reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/messages.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/sound_input.h"
#include "orvconv/convert.h"
#include "orvconv/wav_writer.h"
#include "orvutil.h"
#include "vex/encoder/encoder.h"

namespace orvconv {
namespace {

constexpr const char *kProgram = "orvconv";
// 65536 bytes a read; ConvertSound looks for cancellation after each such block.
constexpr uint32_t kReadBytes = 1 << 16;

struct KindName {
  const char *extension;
  OutputKind kind;
};
// More than one extension may share a kind. .gif and .pcx count as stills here, so WantsIndexed
// has to look at the name again to learn that they need palette indices.
constexpr KindName kKinds[] = {{".bmp", OutputKind::kStills}, {".jpg", OutputKind::kStills},
                               {".png", OutputKind::kStills}, {".tga", OutputKind::kStills},
                               {".tif", OutputKind::kStills}, {".pcx", OutputKind::kStills},
                               {".gif", OutputKind::kStills}, {".avi", OutputKind::kAvi},
                               {".flc", OutputKind::kFlic},   {".fli", OutputKind::kFlic},
                               {".vxr", OutputKind::kVexor},  {".zlm", OutputKind::kZelm},
                               {".wav", OutputKind::kWave}};

}  // namespace

int Fail(const std::string &message) { return frontend::Fail(kProgram, message); }

std::unique_ptr<frontend::PictureInput> OpenPictures(const Settings &s, frontend::Colour colour, std::string &error) {
  frontend::ReadChoices choices;
  choices.colour = colour;
  choices.output_rate_numerator = s.rate_numerator;
  choices.output_rate_denominator = s.rate_denominator;
  return frontend::PictureInput::Open(s.input, s.in, choices, error);
}

// The comparison ignores case, so "A.WAV" is kWave. A name without an extension and one not in the
// table both give kUnknown, which main turns into a failure before any conversion starts.
OutputKind KindOf(const std::string &output) {
  const char *extension = HasExtension(output.c_str());
  if (!extension) return OutputKind::kUnknown;
  for (const KindName &k : kKinds)
    if (::strcasecmp(extension, k.extension) == 0) return k.kind;
  return OutputKind::kUnknown;
}

// The kind settles FLIC and palette video, the name settles .gif and .pcx, and a nonzero colour
// count settles the rest: "a.png" is indexed with --colours 16 but true colour with 0.
bool WantsIndexed(OutputKind kind, const std::string &output, const Settings &settings) {
  if (kind == OutputKind::kFlic || kind == OutputKind::kVexor) return true;
  const char *extension = HasExtension(output.c_str());
  if (extension && (::strcasecmp(extension, ".gif") == 0 || ::strcasecmp(extension, ".pcx") == 0)) return true;
  return settings.in.colours != 0;
}

// Frames are collected in the encoder one at a time, and the output name reaches it in Write,
// after the loop. A cancelled or failed frame returns before that call.
int ConvertToVexor(const Settings &s) {
  std::string error;
  auto input = OpenPictures(s, frontend::Colour::kIndexed, error);
  if (!input) return Fail(error);
  vexenc::Options options;
  options.frame_rate = input->file().frame_time;
  auto encoder = vexenc::Encoder::Create(options, input->width(), input->height(), error);
  if (!encoder) return Fail(s.output + ": " + error);
  // Reused for each frame: PackIndices fills it and AddFrame reads it before the next round.
  std::vector<uint8_t> frame;
  {
    frontend::Progress progress(kProgram, s.output, "Converting");
    for (uint32_t i = 0; i < input->frame_count(); ++i) {
      if (!progress.Frame(i, input->frame_count())) return Fail("cancelled; " + s.output + " was not written");
      if (!input->Next(error)) return Fail(error);
      input->PackIndices(frame);
      if (!encoder->AddFrame(frame, {input->palette(), 768})) return Fail(s.output + ": " + encoder->error());
    }
  }
  if (!encoder->Write(s.output)) return Fail(s.output + ": " + encoder->error());
  std::printf("%s: %u frames of %ux%u, %llu bytes\n", s.output.c_str(), encoder->frames(), encoder->width(),
              encoder->height(), static_cast<unsigned long long>(encoder->bytes_written()));
  return 0;
}

// Copies the opened sound to a temporary WAV and commits it under the output name at the end, so a
// failure leaves an existing output alone. The range comes from the sound switches;
// FollowFrameRange is not applied here.
int ConvertSound(const Settings &s) {
  using frontend::LastError;
  // Cleared first so that a message found after a failed open belongs to this open and not to an
  // earlier call.
  LastError().clear();
  SFile *sound = frontend::OpenSound(s.input, frontend::ParseSoundSwitches(s.sound_switches), frontend::KeepMessages);
  if (!sound) return Fail(s.input + ": " + (LastError().empty() ? "cannot be read" : LastError()));
  const std::string temporary = frontend::TemporaryName(s.output);
  WavWriter wav;
  // The format is taken from the opened sound rather than from the request, where 0 can stand for
  // a value not chosen.
  if (!wav.Open(temporary, sound->rate, sound->channels, sound->bits)) {
    SFileClose(sound);
    return Fail(s.output + ": " + std::strerror(errno));
  }
  std::vector<uint8_t> buffer(kReadBytes);
  bool ok = true, cancelled = false;
  {
    frontend::Progress progress(kProgram, s.output, "Converting");
    // A short read is fine here because just the `got` bytes are written; a read of 0 ends the
    // loop.
    while (uint32_t got = SFileGet(sound, buffer.data(), kReadBytes)) {
      if (!wav.Write({buffer.data(), got})) {
        ok = false;
        break;
      }
      if (progress.Cancelled()) {
        cancelled = true;
        break;
      }
    }
  }
  // Kept before SFileClose and Finish get a chance to change errno; the failure message below uses
  // it, or EIO when it is 0.
  const int saved = errno;
  SFileClose(sound);
  // Finish stands first so that it runs even after a failed write; with the operands swapped, &&
  // would skip it.
  ok = wav.Finish() && ok;
  // The temporary goes on either outcome, after Finish. Cancellation takes precedence in the
  // message, as it is no disk error.
  if (!ok || cancelled) {
    std::remove(temporary.c_str());
    return cancelled ? Fail("cancelled") : Fail(s.output + ": " + std::strerror(saved ? saved : EIO));
  }
  std::string error;
  return frontend::Commit(temporary, s.output, error) ? 0 : Fail(error);
}

}  // namespace orvconv
