// The kit's side of bench/compare/picture: resizes a photograph with the cubic kernel or
// builds a 256-colour palette for it, prints the best processor time of several runs in
// milliseconds (one thread, decoding excluded; processor time, because the machines
// that run this are often shared) and writes the result as PPM so the script can compare it with
// the peers' output.
//
//   picture_tool resize INPUT.jpg WIDTH HEIGHT OUTPUT.ppm [RUNS]
//   picture_tool palette INPUT.jpg OUTPUT.ppm [RUNS]    (also prints the mapped error)
//   picture_tool mse A.ppm B.ppm
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/orvutil/picture/photo.h"
#include "orvutil/palette/best_palette.h"
#include "orvutil/picture/palette_mapper.h"
#include "orvutil/picture/resampler.h"

namespace {

using namespace orv;
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename Work>
double BestMilliseconds(int runs, Work work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    double start = CpuMilliseconds();
    work();
    best = std::min(best, CpuMilliseconds() - start);
  }
  return best;
}

bench::Photo Load(const std::string &path) {
  bench::Photo p = path.size() > 4 && path.substr(path.size() - 4) == ".ppm" ? bench::LoadPpm(path) : bench::LoadJpeg(path);
  if (p.pixels.empty()) std::fprintf(stderr, "picture_tool: cannot read %s\n", path.c_str());
  return p;
}

int Resize(int argc, char **argv) {
  if (argc < 6) return 2;
  bench::Photo in = Load(argv[2]);
  uint32_t w = static_cast<uint32_t>(std::atoi(argv[3])), h = static_cast<uint32_t>(std::atoi(argv[4]));
  int runs = argc > 6 ? std::atoi(argv[6]) : 5;
  if (in.pixels.empty() || w < 1 || h < 1 || w > picture::kMaxPictureSide || h > picture::kMaxPictureSide) return 1;
  bench::Photo out;
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t{w} * h);
  // Weights are part of the job: a reader builds them once per size pair, but so does
  // every peer on every call.
  double ms = BestMilliseconds(runs, [&] {
    picture::Resampler r(in.width, in.height, w, h, picture::Kernel::kCubic);
    r.Run(in.View(), reinterpret_cast<uint8_t *>(out.pixels.data()), w * 4, picture::DetectedSimd());
  });
  for (auto &p : out.pixels) p &= 0x00FFFFFFu;
  std::printf("%.1f\n", ms);
  return bench::SavePpm(argv[5], out) ? 0 : 1;
}

int Palette(int argc, char **argv) {
  if (argc < 4) return 2;
  bench::Photo in = Load(argv[2]);
  int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  if (in.pixels.empty()) return 1;
  std::vector<uint8_t> palette(768, 0), indices(in.pixels.size());
  picture::PaletteMapper mapper;
  double ms = BestMilliseconds(runs, [&] {
    bench::PhotoSource source(in);
    palette::BestPalette(source, palette.data(), {}, {});
    mapper.ClearCache();
    mapper.MapTrueColour(in.View(), {0, 0, in.width, in.height}, palette.data(), {0, 256}, indices.data(), in.width);
  });
  if (!bench::SavePpm8(argv[3], indices, palette.data(), in.width, in.height)) return 1;
  bench::Photo mapped = bench::LoadPpm(argv[3]);
  std::printf("%.1f %.2f\n", ms, bench::MeanSquaredError(in, mapped));
  return 0;
}

int Mse(int argc, char **argv) {
  if (argc < 4) return 2;
  bench::Photo a = Load(argv[2]), b = Load(argv[3]);
  double mse = bench::MeanSquaredError(a, b);
  if (mse < 0) return 1;
  std::printf("%.2f\n", mse);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string job = argc > 1 ? argv[1] : "";
  int rc = job == "resize" ? Resize(argc, argv) : job == "palette" ? Palette(argc, argv) : job == "mse" ? Mse(argc, argv) : 2;
  if (rc == 2) {
    std::fprintf(stderr,
                 "usage: picture_tool resize INPUT WIDTH HEIGHT OUTPUT.ppm [RUNS]\n"
                 "       picture_tool palette INPUT OUTPUT.ppm [RUNS]\n"
                 "       picture_tool mse A.ppm B.ppm\n");
  }
  return rc;
}
