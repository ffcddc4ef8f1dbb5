// zelmconv: a Y4M or raw frame file, and sound files for its tracks, into a
// compressed-video movie through the encoder library.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "zelmconv/command_line.h"
#include "zelmconv/frame_source.h"
#include "zelmmake.h"

namespace {

constexpr uint64_t kBytesPerKbit = 125;  // 1000 bits
constexpr uint32_t kFormatGrey = 100;
constexpr uint32_t kFormatAlpha = 1000;
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t g_interrupted = 0;
bool g_failed = false;
bool g_show_progress = false;

int Fail(const std::string &message, int code = 1) {
  std::fprintf(stderr, "zelmconv: %s\n", message.c_str());
  return code;
}

int32_t OnProgress(int32_t kind, ZelmMakeHandle *h, const char *message) {
  if (kind == 2) {
    g_failed = true;
    std::fprintf(stderr, "%szelmconv: %s\n", g_show_progress ? "\n" : "", message);
  } else if (g_show_progress && h && h->progress_frame >= 0) {
    std::fprintf(stderr, "\rCompressing frame %d of %u", h->progress_frame + 1, h->frames_declared);
  }
  return 0;
}

uint32_t SoundSamples(void *, void *user, void *buffer, uint32_t bytes) {
  return SFileGet(static_cast<SFile *>(user), buffer, bytes);
}

struct SoundFiles {
  std::vector<SFile *> files;
  ~SoundFiles() {
    for (SFile *f : files) SFileClose(f);
  }
};

// Bytes per frame of a rate in kbit/s: N x 125 x rate denominator / rate numerator.
uint32_t PerFrame(uint64_t kbps, uint32_t num, uint32_t den) {
  const uint64_t bytes = kbps * kBytesPerKbit * den / num;
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

}  // namespace

int main(int argc, char **argv) {
  zelmconv::Settings s;
  std::string error;
  switch (zelmconv::ParseCommandLine(argc, argv, s, error)) {
    case zelmconv::Parsed::kHelp: std::fputs(zelmconv::UsageText().c_str(), stdout); return 0;
    case zelmconv::Parsed::kVersion: std::fputs(zelmconv::VersionText().c_str(), stdout); return 0;
    case zelmconv::Parsed::kError: return Fail(error + "\nTry 'zelmconv --help' for more information.", 2);
    case zelmconv::Parsed::kRun: break;
  }
  auto input = zelmconv::OpenFrameSource(s.input, error);
  if (!input) return Fail(error);
  std::unique_ptr<zelmconv::FrameSource> alpha;
  if (!s.alpha.empty()) {
    alpha = zelmconv::OpenFrameSource(s.alpha, error);
    if (!alpha) return Fail(error);
    if (alpha->width() != input->width() || alpha->height() != input->height() ||
        alpha->frame_count() < input->frame_count())
      return Fail(s.alpha + ": its frames do not match " + s.input + "'s size and count");
  }
  SoundFiles sounds;
  std::vector<ZelmTrackDesc> tracks;
  for (size_t k = 0; k < s.audio.size(); ++k) {
    std::vector<char> switches(s.sound_switches.begin(), s.sound_switches.end());
    switches.push_back('\0');
    uint32_t rate = 0, bits = 0, channels = 0, track = 0, raw_format = 0, raw_offset = 0;
    int32_t start = 0, end = 0;
    SFileCommandLine(switches.data(), &rate, &bits, &channels, &start, &end, &track, &raw_format, &raw_offset);
    SFile *sound = SFileOpen(s.audio[k].c_str(), rate, 16, channels, start, end, track, raw_format, raw_offset, nullptr);
    if (!sound) return Fail(s.audio[k] + ": not a sound input the kit reads");
    sounds.files.push_back(sound);
    tracks.push_back({static_cast<uint32_t>(k + 1), sound->rate, 16, sound->channels, s.audio_level, sound,
                      SoundSamples});
  }

  const uint32_t num = input->rate_num(), den = input->rate_den();
  const uint32_t target =
      s.bytes_per_frame ? static_cast<uint32_t>(s.bytes_per_frame) : s.kbps ? PerFrame(s.kbps, num, den) : 0;
  const uint32_t maximum = s.max_kbps ? PerFrame(s.max_kbps, num, den) : 0;
  if (s.threads) ZelmMakeSetMaxCPUs(s.threads);
  const uint32_t format = s.scale + (s.grey ? kFormatGrey : 0) + (alpha ? kFormatAlpha : 0);

  std::signal(SIGINT, [](int) { g_interrupted = 1; });
  g_show_progress = isatty(STDERR_FILENO) == 1;
  const uint32_t w = input->width(), h = input->height(), frames = input->frame_count();
  ZelmMakeHandle *movie = ZelmMake(s.output.c_str(), static_cast<int32_t>(4 * w), w, h, frames, s.key_interval,
                                   format, num, den, static_cast<uint32_t>(tracks.size()), tracks.data(), s.batch,
                                   OnProgress);
  if (!movie) return g_failed ? 1 : Fail(s.output + ": the encoder refused this movie");
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> luma;
  for (uint32_t k = 0; k < frames; ++k) {
    if (g_interrupted) {
      ZelmMakeClose(movie, 1);
      return Fail("interrupted; " + s.output + " was not written", kExitInterrupted);
    }
    if (!input->Next(pixels, error) || (alpha && !alpha->NextLuma(luma, error))) {
      ZelmMakeClose(movie, 1);
      return Fail(error);
    }
    if (alpha)
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t{luma[i]} << 24;
    ZelmMakePutVideo(movie, target, maximum, 0, pixels.data());
    if (movie->error) {
      ZelmMakeClose(movie, 1);
      return Fail(s.output + ": the movie could not be written");
    }
  }
  const uint32_t size = ZelmMakeClose(movie, 0);
  if (g_show_progress) std::fputc('\n', stderr);
  if (g_failed) return 1;
  std::printf("%s: %u frames of %ux%u, %zu sound tracks, %u bytes\n", s.output.c_str(), frames, w, h, tracks.size(),
              size);
  return 0;
}
