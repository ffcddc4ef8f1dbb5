#include "common/zelm_movie.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/numbers.h"

namespace frontend {
namespace {

constexpr uint64_t kBytesPerKbit = 125;  // 1000 bits
constexpr uint32_t kFormatGrey = 100;
constexpr uint32_t kFormatAlpha = 1000;
constexpr int32_t kKindError = 2;

enum ZelmOption : int {
  kKbps = 1100,
  kMaxKbps,
  kBytesPerFrame,
  kKeyInterval,
  kBatch,
  kThreads,
  kScale,
  kGrey,
  kAudioLevel,
};

constexpr option kZelmOptions[] = {
    {"kbps", required_argument, nullptr, kKbps},
    {"max-kbps", required_argument, nullptr, kMaxKbps},
    {"bytes-per-frame", required_argument, nullptr, kBytesPerFrame},
    {"key-interval", required_argument, nullptr, kKeyInterval},
    {"batch", required_argument, nullptr, kBatch},
    {"threads", required_argument, nullptr, kThreads},
    {"scale", required_argument, nullptr, kScale},
    {"grey", no_argument, nullptr, kGrey},
    {"audio-level", required_argument, nullptr, kAudioLevel},
};

// The encoder's callback has only its handle: the one movie being written keeps what
// the reports need here.
struct Reporting {
  const char *program = "";
  bool show_frames = false;
  bool failed = false;
};
Reporting g_reporting;

int32_t OnProgress(int32_t kind, ZelmMakeHandle *h, const char *message) {
  if (kind == kKindError) {
    g_reporting.failed = true;
    std::fprintf(stderr, "%s%s: %s\n", g_reporting.show_frames ? "\n" : "", g_reporting.program,
                 message ? message : "");
  } else if (g_reporting.show_frames && h && h->progress_frame >= 0) {
    std::fprintf(stderr, "\rCompressing frame %d of %u", h->progress_frame + 1, h->frames_declared);
  }
  return 0;
}

// Bytes per frame of a rate in kbit/s: N x 125 x rate denominator / rate numerator.
uint32_t PerFrame(uint64_t kbps, uint32_t num, uint32_t den) {
  const uint64_t bytes = kbps * kBytesPerKbit * den / num;
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

}  // namespace

std::span<const option> ZelmOptions() { return kZelmOptions; }

Taken TakeZelmOption(int code, const char *argument, ZelmSettings &s, std::string &error) {
  uint64_t v = 0;
  const auto count = [&](const char *what, uint64_t low, uint64_t limit) {
    if (ParseCount(argument ? argument : "", limit, v) && v >= low) return true;
    error = std::string("bad ") + what + " \"" + (argument ? argument : "") + "\"";
    return false;
  };
  bool ok = true;
  switch (code) {
    case kKbps: ok = count("--kbps", 0, 1'000'000'000) && (s.kbps = v, true); break;
    case kMaxKbps: ok = count("--max-kbps", 0, 1'000'000'000) && (s.max_kbps = v, true); break;
    case kBytesPerFrame: ok = count("--bytes-per-frame", 0, 0xFFFFFFFFu) && (s.bytes_per_frame = v, true); break;
    case kKeyInterval:
      ok = count("--key-interval", 0, 0xFFFFFFFFu) && (s.key_interval = static_cast<uint32_t>(v), true);
      break;
    case kBatch: ok = count("--batch (2 to 64)", 2, 64) && (s.batch = static_cast<uint32_t>(v), true); break;
    case kThreads: ok = count("--threads (1 to 32)", 1, 32) && (s.threads = static_cast<uint32_t>(v), true); break;
    case kScale: ok = count("--scale (0 to 7)", 0, 7) && (s.scale = static_cast<uint32_t>(v), true); break;
    case kGrey: s.grey = true; break;
    case kAudioLevel: ok = count("--audio-level", 0, 255) && (s.audio_level = static_cast<uint32_t>(v), true); break;
    default: return Taken::kNotMine;
  }
  return ok ? Taken::kTaken : Taken::kError;
}

bool SoundTracks::Add(const std::string &name, const SoundRequest &request, uint32_t level, std::string &error) {
  auto source = SoundSource::Open(name, request, error);
  if (!source) return false;
  descriptors_.push_back(source->Descriptor(static_cast<uint32_t>(descriptors_.size() + 1), level));
  sources_.push_back(std::move(source));
  return true;
}

std::unique_ptr<ZelmMovie> ZelmMovie::Create(const char *program, const std::string &output, const ZelmSettings &s,
                                             uint32_t width, uint32_t height, uint32_t frames, uint32_t num,
                                             uint32_t den, const SoundTracks &tracks, bool alpha, bool show_frames) {
  const uint32_t target =
      s.bytes_per_frame ? static_cast<uint32_t>(s.bytes_per_frame) : s.kbps ? PerFrame(s.kbps, num, den) : 0;
  const uint32_t maximum = s.max_kbps ? PerFrame(s.max_kbps, num, den) : 0;
  if (s.threads) ZelmMakeSetMaxCPUs(s.threads);
  const uint32_t format = s.scale + (s.grey ? kFormatGrey : 0) + (alpha ? kFormatAlpha : 0);
  g_reporting = {program, show_frames && isatty(STDERR_FILENO) == 1, false};
  const auto &descriptors = tracks.descriptors();
  ZelmMakeHandle *handle =
      ZelmMake(output.c_str(), static_cast<int32_t>(4 * width), width, height, frames, s.key_interval, format, num,
               den, static_cast<uint32_t>(descriptors.size()), descriptors.data(), s.batch, OnProgress);
  if (!handle) {
    if (!g_reporting.failed) std::fprintf(stderr, "%s: %s: the encoder refused this movie\n", program, output.c_str());
    return nullptr;
  }
  return std::unique_ptr<ZelmMovie>(new ZelmMovie(handle, output, target, maximum));
}

ZelmMovie::~ZelmMovie() { Discard(); }

bool ZelmMovie::Put(const uint32_t *pixels) {
  if (!handle_) return false;
  ZelmMakePutVideo(handle_, target_, maximum_, 0, pixels);
  return handle_->error == 0;
}

uint32_t ZelmMovie::Finish() {
  if (!handle_) return 0;
  const uint32_t size = ZelmMakeClose(handle_, 0);
  handle_ = nullptr;
  if (g_reporting.show_frames) std::fputc('\n', stderr);
  if (g_reporting.failed) return 0;
  // The encoder drops a file whose last bytes the disk refused (full, or past the
  // file-size limit) without a report and still gives its size: only a movie found
  // under its name, whole, counts as written.
  std::error_code error;
  return std::filesystem::file_size(output_, error) == size && !error ? size : 0;
}

void ZelmMovie::Discard() {
  if (handle_) ZelmMakeClose(handle_, 1);
  handle_ = nullptr;
}

bool ZelmMovie::failed() const { return g_reporting.failed; }

}  // namespace frontend
