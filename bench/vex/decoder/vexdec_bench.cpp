// Decoding a 640x480 palette-video movie into an 8-bit target: 30% skip, 10% solid,
// 20% two-colour and 40% full blocks with codes of 6 to 10 bits; SIMD and portable
// paths, and a plain copy of one frame for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "movie_writer.h"
#include "vexor.h"

namespace {

using namespace vexor::testing;

// A pseudo-random movie is built in memory, decoded over and over into one 8-bit buffer, and the
// rate set beside a plain memory copy of the same size. BenchMovie makes the frames, BenchImage
// keeps their written form for the whole run, and DecodeFrames opens that image with the SIMD
// switch on or off. MeanCodeBits builds the movie a second time to count its values, so BenchMovie
// must give the same result on each call.
constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 12;

Movie BenchMovie() {
  // The fixed seed makes every call yield the same movie. Adding, removing or reordering draws
  // changes all that follows, and with it the figures.
  std::mt19937 rng(2024);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Value sets whose weights spread the code lengths over about 6 to 10 bits.
  auto weighted = [&](uint32_t count) {
    std::vector<uint16_t> values(count);
    for (auto &v : values) v = static_cast<uint16_t>(rng());
    return values;
  };
  auto masks = weighted(96), pairs = weighted(96), fulls = weighted(192);
  auto choose = [&](const std::vector<uint16_t> &set) {
    uint32_t k = pick(static_cast<uint32_t>(set.size()));
    // Half of the draws land in the first quarter of the set. With 96 values, each of the first 24
    // has a chance of 5/192 and each of the others 1/192.
    if (pick(2)) k = k / 4;  // a skewed spread: common values get shorter codes
    return set[k];
  };
  Movie m;
  m.vxr4 = false;
  m.width = kWidth;
  m.height = kHeight;
  m.frame_rate = -3333;
  const uint32_t total = (kWidth / 4) * (kHeight / 4);
  for (uint32_t f = 0; f < kFrames; ++f) {
    Frame fr;
    if (f == 0) {
      std::vector<uint8_t> codes;
      // Masking with 63 keeps each code in 0..63: entry 10 gives 10, 70 & 63 = 6 and 130 & 63 = 2.
      // Only the first frame carries a palette.
      for (int i = 0; i < 256; ++i) codes.insert(codes.end(), {uint8_t(i & 63), uint8_t((i * 7) & 63), uint8_t((i * 13) & 63)});
      fr.palette_codes = codes;
    }
    uint32_t pos = 0;
    while (pos < total) {
      BlockRun r;
      uint32_t p = pick(100);
      // The draw picks the kind of a run, not of a block. Run lengths are drawn without regard to
      // kind, so the shares hold for blocks on average.
      r.kind = p < 30 ? kSkip : p < 40 ? kSolid : p < 60 ? kTwoColor : kFull;
      // The first frame has no earlier picture to keep, so its skip runs become full ones.
      if (f == 0 && r.kind == kSkip) r.kind = kFull;
      r.length_index = pick(6);
      // The last run is cut at the frame's end, at 160 * 120 = 19200 blocks. Its length index
      // still names the longer run, while its lists hold values for just n blocks.
      uint32_t n = std::min(RunLength(r.length_index), total - pos);
      if (r.kind == kSolid) r.color = static_cast<uint8_t>(pick(16) * 16);
      for (uint32_t b = 0; b < n; ++b) {
        if (r.kind == kTwoColor) r.blocks.push_back({choose(pairs), choose(masks)});
        if (r.kind == kFull) {
          // Eight 16-bit values give the sixteen pixels of a 4x4 block.
          for (int k = 0; k < 8; ++k) r.full_values.push_back(choose(fulls));
        }
      }
      pos += n;
      fr.runs.push_back(std::move(r));
    }
    m.frames.push_back(std::move(fr));
  }
  return m;
}

const std::vector<uint8_t> &BenchImage() {
  static const std::vector<uint8_t> image = WriteMovie(BenchMovie());
  return image;
}

// Mean code length over all coded values of the movie, in bits.
double MeanCodeBits() {
  Movie m = BenchMovie();
  const auto &image = BenchImage();
  uint64_t values = 0;
  for (const Frame &f : m.frames) {
    // One value for the run itself, two per two-colour block and eight per full block: a run of
    // four full blocks counts 1 + 32 = 33, a skip or solid run 1.
    for (const BlockRun &r : f.runs) values += 1 + 2 * r.blocks.size() + r.full_values.size();
  }
  uint32_t tree_bytes;
  std::memcpy(&tree_bytes, &image[52], 4);
  // What remains after the parts that are not coded values. For 12 frames the fixed share is 104 +
  // 60 + 768 = 932 bytes, plus the trees.
  uint64_t coded = image.size() - 104 - 5 * m.frames.size() - tree_bytes - 3 * 256;
  return static_cast<double>(coded) * 8 / static_cast<double>(values);
}

void DecodeFrames(benchmark::State &state, bool simd) {
  VexUseMMX(simd ? 1 : 0);
  const auto &image = BenchImage();
  Vex *v = VexOpen(reinterpret_cast<const char *>(image.data()), VEX_OPEN_MEMORY, -1);
  if (!v) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> target(kWidth * kHeight);
  // The target is set once and every later decode writes there, so the buffer must outlive the
  // open movie.
  VexToBuffer(v, 0, 0, kWidth, kHeight, target.data(), 0);
  for (auto _ : state) {
    VexDecodeFrame(v);
    benchmark::DoNotOptimize(target.data());
    VexAdvance(v);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                  benchmark::Counter::kIsRate);
  // Computed after the timed loop, because it builds the whole movie again.
  state.counters["bits/value"] = MeanCodeBits();
  VexClose(v);
  VexUseMMX(1);
}

void BM_DecodeSimd(benchmark::State &state) { DecodeFrames(state, true); }
void BM_DecodePortable(benchmark::State &state) { DecodeFrames(state, false); }

void BM_CopyFrame(benchmark::State &state) {
  std::vector<uint8_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
  for (auto _ : state) {
    // Copies 307200 bytes, one frame of the target. ClobberMemory keeps the compiler from dropping
    // the stores.
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeSimd);
BENCHMARK(BM_DecodePortable);
BENCHMARK(BM_CopyFrame);

}  // namespace

BENCHMARK_MAIN();
