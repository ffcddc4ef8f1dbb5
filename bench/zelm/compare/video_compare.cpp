// The program behind bench/compare/video. Commands (FRAMES: the first frames of MOVIE,
// a QuickTime movie the kit reads):
//   source MOVIE FRAMES OUT.y4m            the frames as 4:2:0 YUV4MPEG2 for peer coders
//   ours MOVIE FRAMES BPP THREADS OUT RUNS  our coder at BPP bits per pixel: prints bytes,
//                                          bits per pixel, best wall and processor
//                                          seconds of RUNS encodings, the least wall
//                                          seconds two idle processors could take (from
//                                          the stages' item times), PSNR-Y, PSNR-RGB, SSIM
//   decode FILE [COUNT [rgb]]               decodes every frame, or COUNT frames going
//                                          round the movie (and converts them to RGB)
//   mjpeg MOVIE FRAMES BPP                  libjpeg-turbo (4:2:0) at the quality landing
//                                          nearest BPP: prints quality, bytes, bits per
//                                          pixel, encode and decode processor seconds,
//                                          PSNR-Y, PSNR-RGB, SSIM
//   measure MOVIE FRAMES DECODED.y4m        PSNR-Y, PSNR-RGB, SSIM of a decoded sequence
// Luma is BT.601 of the RGB pixels; SSIM is on luma. With ZELM_COMPARE_OFFSET=N the
// frames lose their first N columns and rows (and 16 - N at the far edges, so sizes stay
// multiples of 16, as Theora's tools want): a Motion-JPEG source's 8x8 grid then no
// longer meets the coders' own.
#include <turbojpeg.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvutil.h"
#include "picture_quality.h"
#include "zelm/encoder/workers.h"
#include "zelmdec.h"
#include "zelmmake.h"

namespace {

using compare::QualitySum;

struct Clip {
  uint32_t width = 0, height = 0, rate = 25;
  std::vector<std::vector<uint32_t>> frames;
  size_t Pixels() const { return size_t{width} * height; }
};

bool Load(const char *movie, uint32_t count, Clip &clip) {
  QTFile *file = QTFileOpen(movie);
  if (!file || file->depth != 32) {
    if (file) QTFileClose(file);
    std::fprintf(stderr, "video_compare: %s is not a true-colour QuickTime movie the kit reads\n", movie);
    return false;
  }
  const char *offset_text = std::getenv("ZELM_COMPARE_OFFSET");
  const uint32_t offset = offset_text ? static_cast<uint32_t>(std::strtoul(offset_text, nullptr, 10)) % 8 : 0;
  const uint32_t cut = offset ? 16 : 0;
  if (file->width <= cut || file->height <= cut) {
    QTFileClose(file);
    return false;
  }
  clip.width = file->width - cut, clip.height = file->height - cut;
  if (file->rate_denominator) clip.rate = std::max(1u, file->rate_numerator / file->rate_denominator);
  for (uint32_t k = 0; k < count && k < file->frame_count; ++k) {
    QTFileGet(file);
    std::vector<uint32_t> f(clip.Pixels());
    for (uint32_t y = 0; y < clip.height; ++y)
      std::memcpy(f.data() + size_t{y} * clip.width, file->frame_buffer + size_t{y + offset} * file->pitch + 4 * offset,
                  4 * clip.width);
    clip.frames.push_back(std::move(f));
  }
  QTFileClose(file);
  return !clip.frames.empty();
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PrintQuality(const QualitySum &q) { std::printf(" %.3f %.3f %.4f\n", q.PsnrY(), q.PsnrRgb(), q.Ssim()); }

int Source(const Clip &clip, const char *out_name) {
  std::FILE *out = std::fopen(out_name, "wb");
  if (!out) return 1;
  compare::WriteY4mHeader(out, clip.width, clip.height, clip.rate);
  for (const auto &f : clip.frames) compare::WriteY4mFrame(out, compare::ToYuv(f, clip.width, clip.height));
  return std::fclose(out) == 0 ? 0 : 1;
}

uint32_t EncodeOurs(const Clip &clip, const char *out, double bpp) {
  const auto target = static_cast<uint32_t>(bpp * double(clip.Pixels()) / 8);
  // Eight frames of look-ahead, as zelmconv gives by default.
  constexpr uint32_t kBatch = 8;
  ZelmMakeHandle *h = ZelmMake(out, static_cast<int32_t>(4 * clip.width), clip.width, clip.height,
                               static_cast<uint32_t>(clip.frames.size()), 0, 0, clip.rate, 1, 0, nullptr, kBatch,
                               nullptr);
  if (!h) return 0;
  for (const auto &f : clip.frames) ZelmMakePutVideo(h, target, 4 * target, 0, f.data());
  return ZelmMakeClose(h, 0);
}

int Ours(const Clip &clip, double bpp, uint32_t threads, const char *out, int runs) {
  ZelmMakeSetMaxCPUs(threads);
  double wall = 1e30, cpu = 1e30, two = 1e30;
  uint32_t bytes = 0;
  zelm::encoder::EnableStageTiming(true);
  for (int k = 0; k < runs; ++k) {
    const zelm::encoder::StageTimes s0 = zelm::encoder::StageTimesSoFar();
    const double w0 = WallSeconds(), c0 = CpuSeconds();
    bytes = EncodeOurs(clip, out, bpp);
    const double w = WallSeconds() - w0, c = CpuSeconds() - c0;
    const zelm::encoder::StageTimes s1 = zelm::encoder::StageTimesSoFar();
    // The serial rest plus the parallel stages at their two-thread bound.
    const double serial = c - (s1.parallel - s0.parallel);
    wall = std::min(wall, w), cpu = std::min(cpu, c), two = std::min(two, serial + s1.two_threads - s0.two_threads);
  }
  zelm::encoder::EnableStageTiming(false);
  if (!bytes) return 1;
  CVReader *r = CVOpen(out, CV_OPEN_FOREGROUND);
  if (!r) return 1;
  QualitySum q;
  std::vector<uint32_t> picture(clip.Pixels());
  for (const auto &f : clip.frames) {
    CVDecodeFrame(r);
    CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(4 * clip.width), clip.height, 0, 0, 3);
    CVNextFrame(r);
    q.Add(f, compare::Luma(picture), picture, clip.width, clip.height);
  }
  CVClose(r);
  std::printf("%u %.4f %.3f %.3f %.3f", bytes, 8.0 * bytes / double(clip.Pixels() * clip.frames.size()), wall, cpu,
              two);
  PrintQuality(q);
  return 0;
}

int Decode(const char *name, uint32_t limit, bool rgb) {
  CVReader *r = CVOpen(name, CV_OPEN_FOREGROUND);
  if (!r) return 1;
  std::vector<uint32_t> picture(size_t{r->width} * r->height);
  // After the last frame comes the first again.
  for (uint32_t k = 0; k < (limit == UINT32_MAX ? r->frame_count : limit); ++k) {
    CVDecodeFrame(r);
    if (rgb) CVCopyToBuffer(r, picture.data(), static_cast<int32_t>(4 * r->width), r->height, 0, 0, 3);
    CVNextFrame(r);
  }
  CVClose(r);
  return 0;
}

struct TjDeleter {
  void operator()(void *h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Every frame at one quality: the compressed frames and the processor time taken.
std::vector<std::vector<unsigned char>> JpegFrames(const Clip &clip, int quality, double &seconds) {
  const TjHandle h(tjInitCompress());
  std::vector<std::vector<unsigned char>> out;
  const double c0 = CpuSeconds();
  for (const auto &f : clip.frames) {
    unsigned char *data = nullptr;
    unsigned long size = 0;
    if (tjCompress2(h.get(), reinterpret_cast<const unsigned char *>(f.data()), static_cast<int>(clip.width),
                    static_cast<int>(4 * clip.width), static_cast<int>(clip.height), TJPF_BGRX, &data, &size,
                    TJSAMP_420, quality, 0) == 0)
      out.emplace_back(data, data + size);
    tjFree(data);
  }
  seconds = CpuSeconds() - c0;
  return out;
}

size_t TotalBytes(const std::vector<std::vector<unsigned char>> &frames) {
  size_t n = 0;
  for (const auto &f : frames) n += f.size();
  return n;
}

int Mjpeg(const Clip &clip, double bpp) {
  const double goal = bpp * double(clip.Pixels() * clip.frames.size()) / 8;
  // Size grows with quality: the quality whose size lies nearest the goal.
  int low = 1, high = 100;
  double seconds = 0;
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    if (double(TotalBytes(JpegFrames(clip, mid, seconds))) <= goal) low = mid;
    else high = mid - 1;
  }
  int quality = low;
  const double below = double(TotalBytes(JpegFrames(clip, low, seconds)));
  if (low < 100 && double(TotalBytes(JpegFrames(clip, low + 1, seconds))) - goal < goal - below) quality = low + 1;
  const auto frames = JpegFrames(clip, quality, seconds);
  const size_t bytes = TotalBytes(frames);
  const TjHandle h(tjInitDecompress());
  std::vector<std::vector<uint32_t>> decoded(frames.size(), std::vector<uint32_t>(clip.Pixels()));
  const double c0 = CpuSeconds();
  for (size_t k = 0; k < frames.size(); ++k)
    tjDecompress2(h.get(), frames[k].data(), frames[k].size(), reinterpret_cast<unsigned char *>(decoded[k].data()),
                  static_cast<int>(clip.width), static_cast<int>(4 * clip.width), static_cast<int>(clip.height),
                  TJPF_BGRX, 0);
  const double decode_seconds = CpuSeconds() - c0;
  QualitySum q;
  for (size_t k = 0; k < frames.size(); ++k)
    q.Add(clip.frames[k], compare::Luma(decoded[k]), decoded[k], clip.width, clip.height);
  std::printf("%d %zu %.4f %.3f %.3f", quality, bytes, 8.0 * double(bytes) / double(clip.Pixels() * frames.size()),
              seconds, decode_seconds);
  PrintQuality(q);
  return 0;
}

int Measure(const Clip &clip, const char *name) {
  std::FILE *in = std::fopen(name, "rb");
  if (!in) return 1;
  compare::Y4mReader reader(in);
  QualitySum q;
  compare::YuvFrame f;
  size_t k = 0;
  for (; k < clip.frames.size() && reader.Next(f); ++k) {
    if (f.width != clip.width || f.height != clip.height) break;
    q.Add(clip.frames[k], f.y, compare::ToRgb(f), clip.width, clip.height);
  }
  std::fclose(in);
  if (k != clip.frames.size()) {
    std::fprintf(stderr, "video_compare: %s holds %zu of the %zu frames\n", name, k, clip.frames.size());
    return 1;
  }
  PrintQuality(q);
  return 0;
}

int Usage() {
  std::fputs("usage: zelm_video_compare source|ours|decode|mjpeg|measure ... (see the source)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "decode")
    return Decode(argv[2], argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : UINT32_MAX,
                  argc > 4 && std::strcmp(argv[4], "rgb") == 0);
  if (argc < 4) return Usage();
  Clip clip;
  const auto count = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  if (!Load(argv[2], count, clip)) return 1;
  if (command == "source" && argc == 5) return Source(clip, argv[4]);
  if (command == "ours" && argc == 8)
    return Ours(clip, std::atof(argv[4]), static_cast<uint32_t>(std::atoi(argv[5])), argv[6], std::atoi(argv[7]));
  if (command == "mjpeg" && argc == 5) return Mjpeg(clip, std::atof(argv[4]));
  if (command == "measure" && argc == 5) return Measure(clip, argv[4]);
  return Usage();
}
