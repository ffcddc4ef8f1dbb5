// Each coding of a single block, written and decoded: the reader's pixels are the
// encoder's reconstruction.
#include <gtest/gtest.h>

#include "analysis_test_util.h"

namespace zelm::encoder::testing {
namespace {

// A gradient plus noise. Without noise the values span 93 to 191, so a spread up to 64 stays
// within a byte; the 40 and 60 used here never wrap.
Pixels RandomBlock(uint32_t seed, int spread) {
  std::mt19937 rng(seed);
  Pixels p;
  for (int i = 0; i < 64; ++i) p[i] = static_cast<uint8_t>(128 + (i % 8) * 9 - (i / 8) * 5 + static_cast<int>(rng() % (2 * spread + 1)) - spread);
  return p;
}

// The previous pixels become the reference plane, which inter blocks build on and intra blocks
// must ignore. EXPECT is used because a fatal ASSERT cannot appear in a function that returns a
// value.
std::vector<uint8_t> DecodeOne(const BlockCode &code, const Pixels &previous) {
  zelm::testing::PlaneWriter w(8, 8);
  Emit(w, code);
  TestPlane ref(8, 8);
  std::copy(previous.begin(), previous.end(), ref.pixels.begin());
  std::vector<uint8_t> out;
  EXPECT_TRUE(DecodeInto(w.Finish(), ref, out));
  return out;
}

TEST(BlockCoding, TransformCodingsDecodeToTheReconstruction) {
  for (uint32_t seed = 0; seed < 20; ++seed) {
    BlockInputs in;
    in.source = RandomBlock(seed, 40);
    // The offset of 100 keeps prediction seeds apart from source seeds, so the residue is never
    // trivially regular.
    in.prediction = RandomBlock(seed + 100, 60);
    for (uint32_t q = 0; q < 16; ++q) {
      BlockCode code;
      CodeIntra(in.source, q, code);
      auto out = DecodeOne(code, in.prediction);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), code.pixels.begin())) << "intra seed " << seed << " q " << q;
      CodeInter(in, q, code);
      out = DecodeOne(code, in.prediction);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), code.pixels.begin())) << "inter seed " << seed << " q " << q;
    }
  }
}

}  // namespace
}  // namespace zelm::encoder::testing
