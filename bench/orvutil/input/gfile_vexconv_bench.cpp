// vexconv's work on a natural clip: 100 frames of a 2560x1600 photograph pan (a
// Motion-JPEG AVI made from the 2560x1920 photograph Wood.jpg of mate-backgrounds),
// scaled to 640x400, 8-bit output with one palette per 30 frames, coded as a
// palette-video movie. Reported: frames per second of the whole (on the clock and per
// second of processor time), and the share of time in reading (AVI and JPEG
// decoding), the picture pipeline (scaling), palette building and mapping, and
// encoding, each measured as the difference of passes that add one stage at a time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "orvutil.h"
#include "orvutil/formats/avi/avi_streams.h"
#include "orvutil/formats/avi/avi_writer.h"
#include "orvutil/formats/stills/still_image.h"
#include "support/media.h"
#include "vex/encoder/encoder.h"

namespace {

constexpr uint32_t kFrames = 100, kWidth = 2560, kHeight = 1600, kOutWidth = 640, kOutHeight = 400;
constexpr uint32_t kFramesPerPalette = 30;

// The pan, made once per process; "" with the reason in `error` when the photograph is missing.
std::string PanClip(std::string &error) {
  static std::string path, why;
  if (!path.empty() || !why.empty()) {
    error = why;
    return path;
  }
  const std::string photo = orv::test::MediaFile("mate-backgrounds", "usr/share/backgrounds/mate/nature/Wood.jpg");
  orv::stills::StillImage image;
  if (photo.empty() || !orv::stills::ReadStill(photo, orv::stills::StillKind::kJpeg, image, why) ||
      image.width < kWidth || image.height < kHeight || image.layout != orv::stills::PixelLayout::kBgr24) {
    if (why.empty()) why = "mate-backgrounds is not in the media cache (scripts/fetch-media)";
    error = why;
    return "";
  }
  const std::string name =
      (std::filesystem::temp_directory_path() / ("gfile_pan_" + std::to_string(getpid()) + ".avi")).string();
  orv::avi::WriterOptions options;
  options.codec = orv::avi::VideoCodec::kMjpeg;
  auto writer = orv::avi::AviWriter::Create(name.c_str(), {kWidth, kHeight, 24, 25, 1}, options, why);
  if (!writer) {
    error = why;
    return "";
  }
  std::vector<uint32_t> frame(size_t{kWidth} * kHeight);
  const uint32_t travel_x = image.width - kWidth, travel_y = image.height - kHeight;
  for (uint32_t f = 0; f < kFrames; ++f) {
    const uint32_t x0 = travel_x * f / (kFrames - 1), y0 = travel_y * f / (kFrames - 1);
    for (uint32_t y = 0; y < kHeight; ++y) {
      const uint8_t *src = image.pixels.data() + size_t{y0 + y} * image.pitch + 3 * size_t{x0};
      for (uint32_t x = 0; x < kWidth; ++x) {
        frame[size_t{y} * kWidth + x] = src[3 * x] | src[3 * x + 1] << 8 | uint32_t{src[3 * x + 2]} << 16;
      }
    }
    if (!writer->PutFrame32(frame.data())) {
      error = why = "the pan could not be written";
      return "";
    }
  }
  if (writer->Close() == 0) {
    error = why = "the pan could not be written";
    return "";
  }
  path = name;
  std::atexit([] { std::filesystem::remove(path); });
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of the whole process: on a shared machine it varies far less with the
// load than the time on the clock.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

uint8_t ShowErrors(const char *text, int32_t kind) {
  if (kind == 2) std::fprintf(stderr, "%s\n", text);
  return 0;
}

// One pass over the clip through the reader; true colour or 8-bit with palettes.
double ReadPass(const std::string &clip, uint32_t flags, bool scale, vexenc::Encoder *encoder, double *encoding) {
  const auto start = std::chrono::steady_clock::now();
  GFile *g = GFileOpen(clip.c_str(), flags, 0, 0, 0, 0, scale ? kOutWidth : 0, scale ? kOutHeight : 0, 0, 0, 0, 0,
                       0, 0, kFramesPerPalette, 0, 256, 0, 2, 0, nullptr, nullptr, ShowErrors);
  if (!g) return -1;
  std::vector<uint8_t> tight(size_t{kOutWidth} * kOutHeight);
  for (uint32_t f = 0; f < g->output_frames; ++f) {
    if (!GFileGet(g, 0, 0, 100, 1.0f, 0)) break;
    if (encoder) {
      const auto e = std::chrono::steady_clock::now();
      for (uint32_t y = 0; y < kOutHeight; ++y) {
        std::memcpy(tight.data() + size_t{y} * kOutWidth, g->output_buffer + size_t{y} * g->output_pitch, kOutWidth);
      }
      encoder->AddFrame(tight, std::span<const uint8_t>(g->palette, 768));
      *encoding += Seconds(e);
    }
  }
  GFileClose(g);
  return Seconds(start);
}

void VexconvPan(benchmark::State &state) {
  std::string error;
  const std::string clip = PanClip(error);
  if (clip.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  double reading = 0, pipeline = 0, palettes = 0, encoding = 0, total = 0, cpu = 0;
  for (auto _ : state) {
    // Reading alone: every frame decoded by the AVI layer.
    auto start = std::chrono::steady_clock::now();
    auto video = orv::avi::AviVideo::Open(clip.c_str(), error);
    for (uint32_t f = 0; video && f < kFrames; ++f) video->ReadFrame(f);
    reading = Seconds(start);
    const double scaled = ReadPass(clip, 0, true, nullptr, nullptr);
    vexenc::Options options;
    auto encoder = vexenc::Encoder::Create(options, kOutWidth, kOutHeight, error);
    double adding = 0;
    const double cpu_start = CpuSeconds();
    const double whole = ReadPass(clip, 1, true, encoder.get(), &adding);
    start = std::chrono::steady_clock::now();
    const std::string out = clip + ".vxr";
    encoder->Write(out);
    const double writing = Seconds(start);
    cpu = CpuSeconds() - cpu_start;
    std::filesystem::remove(out);
    pipeline = scaled - reading;
    palettes = whole - adding - scaled;
    encoding = adding + writing;
    total = whole + writing;
  }
  state.counters["frames_per_second"] = kFrames / total;
  state.counters["frames_per_cpu_second"] = kFrames / cpu;
  state.counters["reading_%"] = 100 * reading / total;
  state.counters["pipeline_%"] = 100 * pipeline / total;
  state.counters["palettes_%"] = 100 * palettes / total;
  state.counters["encoding_%"] = 100 * encoding / total;
}
BENCHMARK(VexconvPan)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
