// Tree shapes the decoder must handle: single-leaf trees, codes longer than the
// lookup tables, cache leaves and absent trees.
#include <gtest/gtest.h>

#include "vexdec_test_util.h"

namespace vexor::testing {
namespace {

void ExpectModel(const Movie &m, const char *what) {
  auto image = WriteMovie(m);
  auto expected = RenderFrames(m);
  for (bool simd : {false, true}) {
    SimdScope scope(simd);
    Vex *v = OpenImage(image);
    ASSERT_NE(v, nullptr) << what;
    auto got = DecodeAll(v, m.frames.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << what << " frame " << i << (simd ? " simd" : "");
    VexClose(v);
  }
}

TEST(Trees, SingleLeafTypeTreeConsumesNoBits) {
  Movie m;
  m.width = 64;
  m.height = 32;
  Frame f;
  BlockRun r;
  r.kind = kSolid;
  r.length_index = 63;  // 2048 blocks over a frame of 128
  r.color = 9;
  f.runs = {r};
  m.frames = {f, f};
  auto image = WriteMovie(m);
  ExpectModel(m, "one solid run");
}

TEST(Trees, CodesLongerThanTheLookupTables) {
  Movie m = RandomMovie(51, 64, 32, 3, true);
  // Doubling weights give a comb-shaped tree with codes up to ~40 bits.
  for (int t = 0; t < 4; ++t) {
    uint64_t w = 1;
    for (uint16_t v = 0x7000; v < 0x7000 + 40; ++v, w *= 2) m.extra_weight[t][v] = w;
  }
  ExpectModel(m, "long codes");
}

TEST(Trees, CacheLeavesDecodeTheSlots) {
  Movie m = RandomMovie(52, 64, 32, 4, true);
  m.prefer_cache = true;
  m.escapes[kMaskTree] = {0x7A7A, 0x7B7B, 0x7C7C};
  m.escapes[kColorTree] = {0x7A7A};
  m.escapes[kFullTree] = {0x7B7B, 0x7C7C};
  m.escapes[kTypeTree] = {0xFFFF, 0xFFFE, 0xFFFD};
  ExpectModel(m, "cache leaves");
}

TEST(Trees, AbsentTreesAreSkipped) {
  Movie m;
  m.width = 32;
  m.height = 16;
  Frame f;
  for (uint8_t c : {1, 2, 3}) {
    BlockRun r;
    r.kind = kSolid;
    r.length_index = c == 3 ? 11 : 9;  // 10 + 10 + 12 blocks
    r.color = c;
    f.runs.push_back(r);
  }
  m.frames = {f};
  ExpectModel(m, "only the type tree");
}

}  // namespace
}  // namespace vexor::testing
