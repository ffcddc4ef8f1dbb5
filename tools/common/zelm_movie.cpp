#include "common/zelm_movie.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace frontend {
namespace {

constexpr uint64_t kBytesPerKbit = 125;  // 1000 bits
constexpr uint32_t kFormatGrey = 100;
constexpr uint32_t kFormatAlpha = 1000;
constexpr int32_t kKindError = 2;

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

constexpr uint32_t kNoCeiling = 0xFFFFFFFFu;

uint32_t DefaultFrameBytes(uint32_t width, uint32_t height) {
  return static_cast<uint32_t>(std::max<uint64_t>(uint64_t{width} * height / 8, 1));
}

}  // namespace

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
  // Without a rate the movie gets about one bit per pixel, a size that keeps natural
  // pictures clean; without a ceiling a frame may take what its share of the pool allows
  // (the encoder caps every frame at its maximum, so 0 would starve them all).
  const uint32_t target = s.bytes_per_frame ? static_cast<uint32_t>(s.bytes_per_frame)
                          : s.kbps          ? PerFrame(s.kbps, num, den)
                                            : DefaultFrameBytes(width, height);
  const uint32_t maximum = s.max_kbps ? PerFrame(s.max_kbps, num, den) : kNoCeiling;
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
  // The encoder answers 0 for a file it dropped because the disk refused its bytes
  // (full, or past the file-size limit); a movie counts as written only when it is
  // found whole under its name.
  std::error_code error;
  return size && std::filesystem::file_size(output_, error) == size && !error ? size : 0;
}

void ZelmMovie::Discard() {
  if (handle_) ZelmMakeClose(handle_, 1);
  handle_ = nullptr;
}

bool ZelmMovie::failed() const { return g_reporting.failed; }

}  // namespace frontend
