// The candidate lists of single blocks: where they stop, what they hold, and the
// codings that must never be offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "analysis_test_util.h"
#include "zelm/encoder/candidate_sweeps.h"
#include "zelm/encoder/cost_model.h"
#include "zelm/encoder/forward_transform.h"
#include "zelm/encoder/reduction.h"
#include "zelm/encoder/run_coding.h"

namespace zelm::encoder::testing {
namespace {

Costs YCosts() {
  Costs c = CostModel(PlaneKind::kY).costs();
  c[Cost::kColour] = 1024;
  return c;
}

// One 8x8 block analysed in a 8x8 plane, with its reference.
BlockRecord Analyse(const Pixels &source, const Pixels *reference) {
  TestPlane s(8, 8), r(8, 8);
  std::copy(source.begin(), source.end(), s.pixels.begin());
  if (reference) std::copy(reference->begin(), reference->end(), r.pixels.begin());
  const PlaneInputs in{s.view(), r.view(), reference != nullptr, YCosts()};
  BlockRecord b;
  AnalyseBlock(in, 0, 0, BestSadKernels(), b);
  return b;
}

Pixels Noisy(uint8_t base, int spread, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels p;
  for (uint8_t &v : p) v = static_cast<uint8_t>(base + static_cast<int>(rng() % (2 * spread + 1)) - spread);
  return p;
}

TEST(BlockCandidates, ABlockEqualToTheReferenceIsOnlySkip) {
  const Pixels p = Noisy(100, 50, 1);
  const BlockRecord b = Analyse(p, &p);
  ASSERT_EQ(b.candidate_count, 1);
  EXPECT_EQ(b.candidates[0].type, static_cast<uint8_t>(BlockType::kSkip));
  EXPECT_EQ(b.candidates[0].error, 0u);
}

TEST(BlockCandidates, AUniformKeyFrameBlockEndsAtFill) {
  Pixels p;
  p.fill(77);
  const BlockRecord b = Analyse(p, nullptr);
  ASSERT_EQ(b.candidate_count, 1);
  EXPECT_EQ(b.candidates[0].type, static_cast<uint8_t>(BlockType::kFill));
  EXPECT_EQ(b.candidates[0].parameter, 77);
}

TEST(BlockCandidates, ReducedListsRiseInCostAndFallInErrorToTheLeastError) {
  for (uint32_t seed = 0; seed < 30; ++seed) {
    const Pixels s = Noisy(120, 5 + static_cast<int>(seed) * 3, seed), r = Noisy(120, 40, seed + 50);
    const BlockRecord b = Analyse(s, seed % 2 ? &r : nullptr);
    ASSERT_GE(b.candidate_count, 1);
    ASSERT_LE(b.candidate_count, kMaxBlockCandidates);
    for (uint32_t i = 1; i < b.candidate_count; ++i) {
      EXPECT_GT(b.candidates[i].cost, b.candidates[i - 1].cost);
      EXPECT_LT(b.candidates[i].error, b.candidates[i - 1].error);
    }
    EXPECT_EQ(b.candidates[b.candidate_count - 1].error, 0u) << "raw or better ends every list";
  }
}

// The first quantiser whose AC coefficients all vanish, for a block's samples.
uint32_t FirstFlatQuantiser(const BlockSamples &samples, const QuantTable &k) {
  BlockSamples t;
  ForwardTransform(samples, t);
  for (uint32_t q = 0; q < 16; ++q) {
    Coefficients c;
    if (!Quantise(t, k[q], c)) return q;
  }
  return 16;
}

TEST(BlockCandidates, IntraStopsBeforeTheFirstFlatQuantiserAndInterIncludesIt) {
  const Pixels source = Noisy(128, 6, 9);
  Pixels prediction;
  prediction.fill(126);
  BlockSamples intra, inter;
  for (int p = 0; p < 64; ++p) intra[p] = source[p], inter[p] = static_cast<int8_t>(source[p] - prediction[p]);
  const uint32_t intra_stop = FirstFlatQuantiser(intra, kIntraQuant);
  const uint32_t inter_stop = FirstFlatQuantiser(inter, kInterQuant);
  ASSERT_GT(intra_stop, 0u);
  ASSERT_LT(intra_stop, 16u) << "a flat-but-noisy block flattens at some quantiser";
  ASSERT_LT(inter_stop, 16u);

  const BlockSad measure(source, BestSadKernels());
  CandidateList list;
  AddIntra(source, YCosts(), measure, list);
  ASSERT_EQ(list.size(), intra_stop);
  for (uint32_t q = 0; q < list.size(); ++q) EXPECT_EQ(list[q].parameter, q);
  list.Clear();
  AddInter(source, prediction, YCosts(), measure, list);
  ASSERT_EQ(list.size(), inter_stop + 1);
  EXPECT_EQ(list[inter_stop].parameter, inter_stop);
}

// (The list walk reaches some positions only planes after their top bit, so a residue
// is not always lossless at its end; then the list ends with the walk.)
TEST(BlockCandidates, ResidueEndsAtTheFirstLosslessTruncationOrAtMaskCount127) {
  const Costs costs = YCosts();
  Pixels prediction;
  prediction.fill(100);
  {  // a few differences the first group reaches at their own planes: ends lossless
    Pixels source = prediction;
    source[0] = 105, source[1] = 90, source[9] = 101;
    const BlockSad measure(source, BestSadKernels());
    CandidateList list;
    AddResidue(source, prediction, costs, measure, list);
    ASSERT_GT(list.size(), 0u);
    EXPECT_EQ(list[list.size() - 1].error, 0u);
    for (uint32_t i = 0; i + 1 < list.size(); ++i) EXPECT_GT(list[i].error, 0u);
    for (uint32_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].parameter, i);
  }
  {  // every pixel far off: 128 uses before it could be lossless
    const Pixels source = Noisy(100, 120, 4);
    const BlockSad measure(source, BestSadKernels());
    CandidateList list;
    AddResidue(source, prediction, costs, measure, list);
    ASSERT_EQ(list.size(), 128u);
    EXPECT_EQ(list[127].parameter, 127);
    EXPECT_GT(list[127].error, 0u);
  }
}

TEST(BlockCandidates, PatternOfATwoLevelBlockIsLossless) {
  Pixels source;
  for (int i = 0; i < 64; ++i) source[i] = (i * 7) % 3 ? 40 : 210;
  const BlockSad measure(source, BestSadKernels());
  CandidateList list;
  AddPattern(source, YCosts(), measure, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].error, 0u);
  EXPECT_EQ(list[0].parameter, 40 + 256 * 210);
}

// Inter DC values need more than the 10-bit magnitude a chunk's first value carries
// when the residue is -128 throughout; the coding holds them at 1023 and still decodes
// to its own reconstruction.
TEST(BlockCandidates, InterDcIsHeldToWhatAChunkCanStartWith) {
  BlockInputs in;
  in.source.fill(0);
  in.prediction.fill(128);
  BlockSamples samples, t;
  samples.fill(-128);
  ForwardTransform(samples, t);
  Coefficients unheld;
  Quantise(t, kInterQuant[0], unheld);
  ASSERT_LT(unheld[0], -kMaxInterDc) << "the case the hold is for";
  BlockCode code;
  CodeInter(in, 0, code);
  EXPECT_EQ(code.coefficients[0], -kMaxInterDc);
  zelm::testing::PlaneWriter w(8, 8);
  Emit(w, code);
  TestPlane ref(8, 8, 128);
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeInto(w.Finish(), ref, out));
  EXPECT_TRUE(std::equal(out.begin(), out.end(), code.pixels.begin()));
}

// The run layout sends at most 48 runs per block, what the runs bundle is sized for
// (one equal pair and one lone value make the densest layout: 43 runs).
TEST(RunCoding, NoLayoutNeedsMoreRunsThanTheBundleHolds) {
  std::array<uint8_t, 64> v;
  for (int i = 0; i < 64; ++i) v[i] = static_cast<uint8_t>(i % 3 == 2 ? 200 + i : 10 + i / 3);
  RunLayout layout;
  LayOutRuns(v, layout);
  EXPECT_LE(layout.runs, kMaxRunsPerBlock);
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    for (uint8_t &x : v) x = static_cast<uint8_t>(rng() % 3);
    LayOutRuns(v, layout);
    ASSERT_LE(layout.runs, kMaxRunsPerBlock);
  }
}

// One tolerance pass done plainly: each run grows while its range stays within t, up
// to sixteen values, and takes the median of its sorted values.
uint32_t PlainPass(const std::array<uint8_t, 64> &along, uint32_t t, std::array<uint8_t, 64> &flat) {
  uint32_t next = kToleranceEnd;
  for (uint32_t i = 0; i < 64;) {
    uint32_t lo = along[i], hi = along[i], j = i + 1;
    for (; j < 64 && j - i < 16; ++j) {
      const uint32_t nlo = std::min<uint32_t>(lo, along[j]), nhi = std::max<uint32_t>(hi, along[j]);
      if (nhi - nlo > t) {
        next = std::min(next, nhi - nlo);
        break;
      }
      lo = nlo, hi = nhi;
    }
    std::vector<uint8_t> v(along.begin() + i, along.begin() + j);
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const auto median = static_cast<uint8_t>(n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
    std::fill(flat.begin() + i, flat.begin() + j, median);
    i = j;
  }
  return next;
}

// The candidate sweep's passes of a block (and the one-pass function) are each what
// the plain pass gives, with the same next tolerance, on smooth, noisy and two-level
// blocks.
TEST(RunCoding, TheSweepsPassesAreTheSinglePasses) {
  std::mt19937 rng(9);
  for (int round = 0; round < 400; ++round) {
    std::array<uint8_t, 64> along;
    const uint32_t spread = 1u + static_cast<uint32_t>(round % 4 == 0 ? 255 : round % 40);
    uint32_t level = rng() % 256;
    for (uint8_t &x : along) {
      if (round % 4 == 1 && rng() % 8 == 0) level = rng() % 256;
      x = static_cast<uint8_t>(std::min<uint32_t>(255, level + rng() % spread));
    }
    TolerancePasses sweep(along);
    uint32_t passes = 0;
    for (uint32_t t = 0; t < kToleranceEnd; ++passes) {
      std::array<uint8_t, 64> single, swept;
      std::array<uint8_t, 64> alone;
      const uint32_t next = PlainPass(along, t, single);
      ASSERT_EQ(sweep.Flatten(t, swept), next) << "round " << round << " t " << t;
      ASSERT_EQ(swept, single) << "round " << round << " t " << t;
      ASSERT_EQ(FlattenRuns(along, t, alone), next) << "round " << round << " t " << t;
      ASSERT_EQ(alone, single) << "round " << round << " t " << t;
      ASSERT_GT(next, t);
      t = next;
    }
    ASSERT_GE(passes, 1u);
  }
}

TEST(Reduction, HullStaircaseAndThinning) {
  CandidateList list;
  for (auto [cost, error] : {std::pair{10, 100}, {20, 60}, {30, 55}, {40, 10}, {25, 100}, {50, 0}, {60, 0}})
    list.Add(MakeCandidate(cost, error, 0, BlockType::kRaw));
  CandidateList hull = list;
  ASSERT_TRUE(ReduceToHull(hull));
  std::vector<uint32_t> costs;
  for (const Candidate &c : hull.span()) costs.push_back(c.cost);
  EXPECT_EQ(costs, (std::vector<uint32_t>{10, 20, 40, 50})) << "(30, 55) lies above the hull";
  CandidateList stairs = list;
  ReduceToStaircase(stairs);
  costs.clear();
  for (const Candidate &c : stairs.span()) costs.push_back(c.cost);
  EXPECT_EQ(costs, (std::vector<uint32_t>{10, 20, 30, 40, 50}));

  CandidateList many;
  for (int i = 0; i < 100; ++i) many.Add(MakeCandidate(i, 1000 - i, 0, BlockType::kRaw));
  Thin(many, 32);
  ASSERT_EQ(many.size(), 32u);
  EXPECT_EQ(many[0].cost, 0u);
  EXPECT_EQ(many[1].cost, 3u);  // floor(1 x 99 / 31)
  EXPECT_EQ(many[31].cost, 99u);
}

}  // namespace
}  // namespace zelm::encoder::testing
