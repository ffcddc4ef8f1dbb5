// The outputs that do not go through the graphics writer: palette-video movies through
// the palette-video encoder, and sound as WAV through the sound reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "orvconv/convert.h"
#include "orvconv/picture_input.h"
#include "orvconv/progress.h"
#include "orvconv/wav_writer.h"
#include "orvutil.h"
#include "vex/encoder/encoder.h"

namespace orvconv {
namespace {

constexpr uint32_t kReadBytes = 1 << 16;

struct KindName {
  const char *extension;
  OutputKind kind;
};
constexpr KindName kKinds[] = {{".bmp", OutputKind::kStills}, {".jpg", OutputKind::kStills},
                               {".png", OutputKind::kStills}, {".tga", OutputKind::kStills},
                               {".tif", OutputKind::kStills}, {".pcx", OutputKind::kStills},
                               {".gif", OutputKind::kStills}, {".avi", OutputKind::kAvi},
                               {".flc", OutputKind::kFlic},   {".fli", OutputKind::kFlic},
                               {".vxr", OutputKind::kVexor},  {".zlm", OutputKind::kZelm},
                               {".wav", OutputKind::kWave}};

}  // namespace

int Fail(const std::string &message) {
  std::fprintf(stderr, "orvconv: %s\n", message.c_str());
  return 1;
}

OutputKind KindOf(const std::string &output) {
  const char *extension = HasExtension(output.c_str());
  if (!extension) return OutputKind::kUnknown;
  for (const KindName &k : kKinds)
    if (::strcasecmp(extension, k.extension) == 0) return k.kind;
  return OutputKind::kUnknown;
}

bool WantsIndexed(OutputKind kind, const std::string &output, const Settings &settings) {
  if (kind == OutputKind::kFlic || kind == OutputKind::kVexor) return true;
  const char *extension = HasExtension(output.c_str());
  if (extension && (::strcasecmp(extension, ".gif") == 0 || ::strcasecmp(extension, ".pcx") == 0)) return true;
  return settings.in.colours != 0;
}

int ConvertToVexor(const Settings &s) {
  std::string error;
  auto input = PictureInput::Open(s, true, error);
  if (!input) return Fail(error);
  vexenc::Options options;
  options.frame_rate = input->file().frame_time;
  auto encoder = vexenc::Encoder::Create(options, input->width(), input->height(), error);
  if (!encoder) return Fail(s.output + ": " + error);
  const uint32_t w = input->width(), h = input->height();
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h);
  {
    Progress progress(s.output);
    for (uint32_t i = 0; i < input->frame_count(); ++i) {
      if (!progress.Frame(i, input->frame_count())) return Fail("cancelled; " + s.output + " was not written");
      if (!input->Next(error)) return Fail(error);
      for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&frame[static_cast<size_t>(y) * w], input->pixels() + static_cast<size_t>(y) * input->pitch(), w);
      if (!encoder->AddFrame(frame, {input->palette(), 768})) return Fail(s.output + ": " + encoder->error());
    }
  }
  if (!encoder->Write(s.output)) return Fail(s.output + ": " + encoder->error());
  std::printf("%s: %u frames of %ux%u, %llu bytes\n", s.output.c_str(), encoder->frames(), encoder->width(),
              encoder->height(), static_cast<unsigned long long>(encoder->bytes_written()));
  return 0;
}

int ConvertSound(const Settings &s) {
  uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
  int32_t start = 0, end = 0;
  std::vector<char> line(s.in.sound_switches.begin(), s.in.sound_switches.end());
  line.push_back('\0');
  SFileCommandLine(line.data(), &rate, &bits, &channels, &start, &end, &track, &raw_format, &raw_offset);
  LastError().clear();
  SFile *sound = SFileOpen(s.input.c_str(), rate, bits, channels, start, end, track, raw_format, raw_offset,
                           &KeepMessages);
  if (!sound) return Fail(s.input + ": " + (LastError().empty() ? "cannot be read" : LastError()));
  const std::string temporary = s.output + ".tmp";
  WavWriter wav;
  if (!wav.Open(temporary, sound->rate, sound->channels, sound->bits)) {
    SFileClose(sound);
    return Fail(s.output + ": " + std::strerror(errno));
  }
  std::vector<uint8_t> buffer(kReadBytes);
  bool ok = true, cancelled = false;
  {
    Progress progress(s.output);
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
  const int saved = errno;
  SFileClose(sound);
  ok = wav.Finish() && ok;
  if (!ok || cancelled) {
    std::remove(temporary.c_str());
    return cancelled ? Fail("cancelled") : Fail(s.output + ": " + std::strerror(saved ? saved : EIO));
  }
  if (std::rename(temporary.c_str(), s.output.c_str()) != 0) {
    const int err = errno;
    std::remove(temporary.c_str());
    return Fail(s.output + ": " + std::strerror(err));
  }
  return 0;
}

}  // namespace orvconv
