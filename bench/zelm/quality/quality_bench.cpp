// The compressed-video encoder on the first frames of diver.mov (640x480 underwater
// footage): frames per second encoding with one and two worker threads at several
// data rates (bits per pixel), the rate reached and the quality (PSNR of the decoded
// RGB against the source), and frames per second reading the result back.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orvutil.h"
#include "support/media.h"
#include "zelmdec.h"
#include "zelmmake.h"

namespace {

// An upper bound; a shorter movie gives fewer, so later code counts with frames.size().
constexpr uint32_t kFrames = 12;

struct Clip {
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint32_t>> frames;
};

// Loads the clip on the first call and hands the same one to all later callers, so the movie is
// read once per process. A clip without frames means it couldn't be used, and callers must test
// for that.
const Clip &Diver() {
  static const Clip clip = [] {
    Clip c;
    const std::string path = orv::test::MediaFile("pd-extendedview", "usr/share/doc/pd-extendedview/media/diver.mov");
    QTFile *file = path.empty() ? nullptr : QTFileOpen(path.c_str());
    if (!file || file->depth != 32) return c;
    c.width = file->width, c.height = file->height;
    for (uint32_t k = 0; k < kFrames && k < file->frame_count; ++k) {
      QTFileGet(file);
      std::vector<uint32_t> f(size_t{c.width} * c.height);
      // Copied line by line because the file's pitch may exceed 4 * width; the stored frames have
      // no padding, as EncodeClip's pitch argument expects.
      for (uint32_t y = 0; y < c.height; ++y)
        std::memcpy(f.data() + size_t{y} * c.width, file->frame_buffer + size_t{y} * file->pitch, 4 * c.width);
      c.frames.push_back(std::move(f));
    }
    QTFileClose(file);
    return c;
  }();
  return clip;
}

// The stem separates the encoding and decoding benchmarks, the process id separates simultaneous
// runs.
std::string TempPath(const char *stem) {
  return (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(getpid()) + ".zlm")).string();
}

// The target is in bytes per frame. Returns the size reported on closing, or 0 if the movie
// couldn't be created.
uint32_t EncodeClip(const Clip &c, const std::string &path, uint32_t target) {
  ZelmMakeHandle *h = ZelmMake(path.c_str(), static_cast<int32_t>(4 * c.width), c.width, c.height,
                               static_cast<uint32_t>(c.frames.size()), 0, 0, 25, 1, 0, nullptr, 4, nullptr);
  if (!h) return 0;
  for (const auto &f : c.frames) ZelmMakePutVideo(h, target, 4 * target, 0, f.data());
  return ZelmMakeClose(h, 0);
}

// PSNR over the three colour channels of every frame.
double Psnr(const Clip &c, const std::string &path) {
  // Reads the file back from its start, so it must run after EncodeClip has closed the movie and
  // before the file is removed.
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  if (!r) return 0;
  std::vector<uint32_t> picture(size_t{c.width} * c.height);
  double squared = 0;
  uint64_t samples = 0;
  for (const auto &f : c.frames) {
    // The order matters: decode, copy out, then step on. Source and decoded pictures are paired
    // purely by position.
    CVDecodeFrame(r);
    CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(4 * c.width), c.height, 0, 0, 3);
    CVNextFrame(r);
    // Compares blue, green and red; bits 24-31 are left out, as they hold no colour.
    for (size_t i = 0; i < f.size(); ++i)
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((f[i] >> shift) & 0xFF) - static_cast<int>((picture[i] >> shift) & 0xFF);
        squared += d * d;
        ++samples;
      }
  }
  CVClose(r);
  // Identical pictures would divide by zero, so they score 99. Otherwise a mean squared error of 1
  // gives about 48.13 dB.
  return squared ? 10 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / squared) : 99;
}

// Arguments: hundredths of a bit per pixel, worker threads.
void BM_Encode(benchmark::State &state) {
  const Clip &c = Diver();
  if (c.frames.empty()) {
    state.SkipWithError("pd-extendedview's diver.mov is not in the media cache (scripts/fetch-media)");
    return;
  }
  const double bpp = static_cast<double>(state.range(0)) / 100;
  // Bits per pixel to bytes per frame: an argument of 25 is 0.25 bits, and at 640x480 that makes
  // 0.25 * 307200 / 8 = 9600.
  const auto target = static_cast<uint32_t>(bpp * c.width * c.height / 8);
  // Keeps the earlier limit so that the next benchmark doesn't inherit this thread count.
  const uint32_t before = ZelmMakeSetMaxCPUs(static_cast<uint32_t>(state.range(1)));
  const std::string path = TempPath("zelmenc_bench_");
  uint32_t size = 0;
  // Each iteration writes the same path, so the size and the file left behind belong to the last
  // one. The quality is measured from that file after the loop, outside the timing.
  for (auto _ : state) size = EncodeClip(c, path, target);
  ZelmMakeSetMaxCPUs(before);
  const double pixels = static_cast<double>(c.width) * c.height * c.frames.size();
  // One iteration encodes the whole clip, hence the product with the frame count.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations() * c.frames.size()),
                                             benchmark::Counter::kIsRate);
  // The rate actually reached, averaged over all frames, to hold against the requested one.
  state.counters["bits_per_pixel"] = 8.0 * size / pixels;
  state.counters["psnr_db"] = Psnr(c, path);
  std::remove(path.c_str());
}
// Four rates by two thread counts make eight runs, each encoding the clip once.
BENCHMARK(BM_Encode)
    ->ArgsProduct({{10, 25, 50, 100}, {1, 2}})
    ->ArgNames({"bpp_x100", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the worker threads' time counts too
    ->Iterations(1);

void BM_Decode(benchmark::State &state) {
  const Clip &c = Diver();
  if (c.frames.empty()) {
    state.SkipWithError("pd-extendedview's diver.mov is not in the media cache (scripts/fetch-media)");
    return;
  }
  const std::string path = TempPath("zelmdec_bench_");
  // Prepares the input at half a bit per pixel, 19200 bytes per frame at 640x480, before timing
  // begins.
  EncodeClip(c, path, static_cast<uint32_t>(0.5 * c.width * c.height / 8));
  CVReader *r = CVOpen(path.c_str(), CV_OPEN_FOREGROUND);
  std::vector<uint32_t> picture(size_t{c.width} * c.height);
  // One iteration is one frame, and the library picks the iteration count, which can exceed the
  // clip's length; reading then goes on from the first frame again.
  for (auto _ : state) {
    CVDecodeFrame(r);
    CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(4 * c.width), c.height, 0, 0, 3);
    CVNextFrame(r);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The reader is closed before its file is deleted.
  CVClose(r);
  std::remove(path.c_str());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
