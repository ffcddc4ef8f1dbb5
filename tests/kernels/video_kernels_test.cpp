// The picture kernels of each subsystem, the processor's choice against the portable
// routine on the same random data: palette-video block writers, blitters, YUV rows,
// the inverse transform and the picture pipeline's point filters.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "orvutil/picture/point_filters.h"
#include "player/blit/blitter.h"
#include "vex/decoder/block_writers.h"
#include "zelm/decoder/yuv_rows.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/idct.h"
#include "zelm/yuv/yuv_test_util.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Rows of blocks written by one writer; four coded rows, eight lines when doubled.
template <typename Px, bool kDoubled, bool kSimd>
std::vector<uint8_t> WriteBlocks(uint32_t seed, const uint16_t *table) {
  // A row is 39 pixels: one spare, 36 in nine blocks, then two spare.
  constexpr uint32_t kBlocks = 9;
  constexpr ptrdiff_t kPitch = (kBlocks * 4 + 3) * sizeof(Px);  // a spare pixel and more at each end
  // The fill value marks bytes nobody wrote, and the whole buffer is compared, so a stray write by
  // one writer shows. Without doubling only the first four of the eight lines are used and the
  // rest must keep 0xA5.
  std::vector<uint8_t> out(static_cast<size_t>(kPitch) * 8, 0xA5);
  // When doubled, coded rows lie two pitches apart, leaving room for the second copy of each line
  // one pitch below the first.
  const vexor::Lines<kDoubled> lines{kDoubled ? 2 * kPitch : kPitch, kPitch};
  std::mt19937 rng(seed);
  for (uint32_t b = 0; b < kBlocks; ++b) {
    uint8_t *block = out.data() + sizeof(Px) + b * 4 * sizeof(Px);
    vexor::TwoColorBlock<Px, kDoubled, kSimd>(lines, block, rng() & 0xFFFF, rng() & 0xFFFF, table);
  }
  // The run covers 1 to 9 blocks from the left, over the two-colour blocks already there.
  const uint32_t count = 1 + rng() % kBlocks;
  vexor::SolidBlocks<Px, kDoubled, kSimd>(lines, out.data() + sizeof(Px), count, rng() & 0xFF, table);
  // The blocks after the run are written again, so anything the run spilled into them is replaced
  // before the comparison. With count = 9 nothing is rewritten, and a spill would land in the
  // spare pixels.
  for (uint32_t b = count; b < kBlocks; ++b) {
    vexor::TwoColorBlock<Px, kDoubled, kSimd>(lines, out.data() + sizeof(Px) + b * 4 * sizeof(Px), rng() & 0xFFFF,
                                              rng() & 0xFFFF, table);
  }
  return out;
}

template <typename Px, bool kDoubled>
void CompareBlockWriters(const uint16_t *table) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the commas between the template arguments.
    ASSERT_EQ((WriteBlocks<Px, kDoubled, false>(seed, table)), (WriteBlocks<Px, kDoubled, true>(seed, table)))
        << sizeof(Px) * 8 << "-bit" << (kDoubled ? " doubled" : "") << " seed " << seed;
  }
}

TEST(KernelTables, PaletteVideoBlockWriters) {
  std::array<uint16_t, 256> table{};
  // Two random bytes for each 16-bit entry, so the copy below fills the table exactly.
  const auto random = RandomBytes(2 * table.size(), 3);
  std::memcpy(table.data(), random.data(), random.size());
  CompareBlockWriters<uint8_t, false>(table.data());
  CompareBlockWriters<uint8_t, true>(table.data());
  CompareBlockWriters<uint16_t, false>(table.data());
  CompareBlockWriters<uint16_t, true>(table.data());
}

TEST(KernelTables, Blitters) {
  using namespace orv::blit;
  if (!SimdAvailable()) GTEST_SKIP() << "no SIMD blitters on this processor";
  const auto rgb = RandomBytes(768, 11);
  // Widths 15, 16 and 17 sit either side of a 16-pixel step, and 1 and 3 are too narrow for one.
  for (int width : {1, 3, 15, 16, 17, 33, 64, 101}) {
    // Rounds the width up to a multiple of 8: 17 gives 24, while 64 stays 64.
    const int pitch = (width + 7) & ~7;
    const auto pixels = RandomBytes(static_cast<size_t>(pitch) * 6, static_cast<uint32_t>(width));
    const Source source{pixels.data(), pitch, width, 6};
    for (SurfaceFormat f : {SurfaceFormat::kIndexed8, SurfaceFormat::kRgb565, SurfaceFormat::kRgb555,
                            SurfaceFormat::kXrgb8888}) {
      // Room for a row of doubled width and 12 spare bytes, so that a write past the row's end
      // changes bytes that are compared. The buffer's 12 rows are likewise twice the source's six.
      const int out_pitch = 2 * width * BytesPerPixel(f) + 12;
      for (Mode m : {Mode::k1x, Mode::k2x, Mode::k2xInterlaced, Mode::k2xSmoothing}) {
        Blitter portable(f, m), simd(f, m);
        portable.UseSimd(false);
        simd.UseSimd(true);
        portable.SetPalette(rgb.data());
        simd.SetPalette(rgb.data());
        std::vector<uint8_t> a(static_cast<size_t>(out_pitch) * 12, 0xCD), b = a;
        // The rectangle starts a third of the way in and one row down, and reaches the source's
        // right and bottom edges: for width 17 it starts at 5 and is 12 wide. Width 1 still leaves
        // one pixel, since 1 / 3 is 0.
        const Rect r{width / 3, 1, width - width / 3, 5};
        portable.Blit(source, r, {a.data(), out_pitch});
        simd.Blit(source, r, {b.data(), out_pitch});
        ASSERT_EQ(a, b) << width << " " << simd.Description();
      }
    }
  }
}

TEST(KernelTables, YuvRows) {
  using namespace zelm::yuv;
  std::vector<RowPath> paths;
  for (RowPath p : {RowPath::kSse2, RowPath::kAvx2})
    if (RowConverterFor(p)) paths.push_back(p);
  if (paths.empty()) GTEST_SKIP() << "no SIMD converter on this processor";
  zelm::yuv::testing::TestPlanes planes(160, 2, 7);
  for (int alpha = 0; alpha < 2; ++alpha) {
    for (int options = 0; options < 8; ++options) {
      const RowOptions o{(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
      for (uint32_t x0 : {0u, 1u, 2u, 15u, 16u, 17u, 31u}) {
        // Counts go up by one to 70, to meet each possible remainder of a vector loop, then by 13
        // as far as the 160-pixel row allows. Count 0 must leave the buffer untouched.
        for (uint32_t count = 0; count + x0 <= 160; count += (count < 70 ? 1 : 13)) {
          RowSource src{planes.Y(), planes.Cr(), planes.Cb(), alpha ? planes.alpha.data() : nullptr};
          // A guard past the row catches writes beyond it.
          std::vector<uint32_t> want(2 * count + 8, 0x5A5A5A5A), got(2 * count + 8, 0x5A5A5A5A);
          ConvertRowPortable(src, x0, count, o, want.data());
          for (RowPath path : paths) {
            // Without this refill, pixels an earlier path wrote correctly could hide ones that the
            // next path leaves out.
            std::fill(got.begin(), got.end(), 0x5A5A5A5A);
            RowConverterFor(path)(src, x0, count, o, got.data());
            ASSERT_EQ(got, want) << "path " << int(path) << " x0 " << x0 << " count " << count << " options "
                                 << options << " alpha " << alpha;
          }
        }
      }
    }
  }
}

TEST(KernelTables, InverseTransform) {
  using namespace zelm;
  // When the dispatcher settles on the portable routine, the AVX2 ones called by name below must
  // not run.
  if (BestInverseTransform() == InverseTransform) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(12);
  for (int i = 0; i < 3000; ++i) {
    Coefficients coef{};
    // Usually 0 to 11 coefficients are set, 0 giving an empty block. Positions may repeat, so even
    // 64 draws need not fill the block.
    const int n = i % 10 == 0 ? 64 : static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) {
      // Values run from -300 to 299, and in each seventh round from -32768 to 32767.
      const int32_t range = i % 7 == 0 ? 65536 : 600;
      coef[i % 3 == 0 ? rng() % 8 : rng() % 64] = static_cast<int32_t>(rng() % range) - range / 2;
    }
    const DequantTable &table = i % 2 ? kIntraDequant : kInterDequant;
    BlockValues portable, simd;
    InverseTransformAvx2(coef, table[i % 16], simd);
    InverseTransform(coef, table[i % 16], portable);
    ASSERT_EQ(simd, portable) << i;
    // The fused stores, into a block inside a wider plane whose other bytes must stay.
    constexpr int32_t kPitch = 13;
    // The plane has ten rows of 13 bytes, and the block starts at row 1, column 2. An 8 by 8 block
    // then leaves a border on all four sides.
    std::array<uint8_t, kPitch * 10> want, got;
    for (size_t k = 0; k < want.size(); ++k) want[k] = static_cast<uint8_t>(rng());
    // Both planes must start out equal, since adding depends on the pixels already there and the
    // border bytes are compared too.
    got = want;
    uint8_t *const at = want.data() + kPitch + 2;
    if (i % 2) {
      TransformPut(coef, table[i % 16], at, kPitch);
      TransformPutAvx2(coef, table[i % 16], got.data() + (at - want.data()), kPitch);
    } else {
      TransformAdd(coef, table[i % 16], at, kPitch);
      TransformAddAvx2(coef, table[i % 16], got.data() + (at - want.data()), kPitch);
    }
    ASSERT_EQ(got, want) << i;
  }
}

TEST(KernelTables, PicturePointFilters) {
  using namespace orv::picture;
  // 1001 is one more than a multiple of 8, so loops taking four or eight pixels at a time have one
  // left over.
  std::vector<uint32_t> in(1001);
  // The mask limits the three low bytes to 0 to 31, the same span as the thresholds below, and
  // leaves the top byte free to take any value.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFF1F1F1Fu;
  for (uint32_t threshold : {0u, 1u, 12u, 31u}) {
    PictureSettings s;
    s.levels = 0;
    s.brightness = 100;
    s.gamma = 1;
    s.threshold = threshold;
    PointFilters f(s);
    std::vector<uint32_t> a(in.size()), b(in.size());
    auto bytes = [](auto &v) { return reinterpret_cast<uint8_t *>(v.data()); };
    // One filter object serves both runs, so only the SIMD level differs between them.
    f.Run(reinterpret_cast<const uint8_t *>(in.data()), 0, bytes(a), 0, 1001, 1, SimdLevel::kNone);
    f.Run(reinterpret_cast<const uint8_t *>(in.data()), 0, bytes(b), 0, 1001, 1, DetectedSimd());
    ASSERT_EQ(a, b) << threshold;
  }
}

}  // namespace
