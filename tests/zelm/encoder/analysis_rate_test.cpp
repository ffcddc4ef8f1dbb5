// The allocation by slope, the frame budget and the cost model.
#include <gtest/gtest.h>

#include "analysis_test_util.h"
#include "zelm/encoder/allocation.h"
#include "zelm/encoder/cost_model.h"
#include "zelm/encoder/frame_budget.h"

namespace zelm::encoder::testing {
namespace {

// Entries keep the order given, and the chosen values in the tests are indices into it. Callers
// list them by rising cost and falling error.
std::vector<Candidate> List(std::initializer_list<std::pair<int, int>> entries) {
  std::vector<Candidate> v;
  for (auto [cost, error] : entries) v.push_back(MakeCandidate(cost, error, 0, BlockType::kRaw));
  return v;
}

TEST(Allocation, TakesTheSteepestStepsUntilTheBudgetIsSpent) {
  // Costs in 1/256 bit: one byte is 2048.
  const auto a = List({{0, 1000}, {2048, 100}, {4096, 0}});  // slopes 900/2048, 100/2048
  const auto b = List({{0, 500}, {2048, 0}});                // slope 500/2048
  const std::vector<std::span<const Candidate>> lists{a, b};
  std::vector<uint8_t> chosen;
  // With no budget each list stays at its first entry. Each further byte then buys one step in
  // slope order: a's 900, b's 500, then a's remaining 100.
  Allocate(lists, 0, chosen);
  EXPECT_EQ(chosen, (std::vector<uint8_t>{0, 0}));
  Allocate(lists, 1, chosen);
  EXPECT_EQ(chosen, (std::vector<uint8_t>{1, 0}));
  Allocate(lists, 2, chosen);
  EXPECT_EQ(chosen, (std::vector<uint8_t>{1, 1}));
  Allocate(lists, 3, chosen);
  EXPECT_EQ(chosen, (std::vector<uint8_t>{2, 1}));
}

TEST(Allocation, AMegabyteOrMoreTakesEveryLeastErroneousEntry) {
  std::vector<std::vector<Candidate>> owned;
  for (int i = 0; i < 50; ++i) owned.push_back(List({{100, 900}, {1000000, 10}, {2000000000, 0}}));
  const std::vector<std::span<const Candidate>> lists(owned.begin(), owned.end());
  std::vector<uint8_t> chosen;
  Allocate(lists, kUnlimitedBudget, chosen);
  EXPECT_EQ(chosen, std::vector<uint8_t>(50, 2));
  // All fifty last entries together cost 10^11 units, while a megabyte is about 2.1 x 10^9. One
  // byte below the unlimited mark the budget counts again, and they cannot all be taken.
  Allocate(lists, kUnlimitedBudget - 1, chosen);
  EXPECT_NE(chosen, std::vector<uint8_t>(50, 2));
}

// As the cases show, Budget takes the audio reserve first, then from the third argument on the
// frame's complexity, its target, the maximum and the floor.
TEST(FrameBudget, FloorMaximumAndTargetShare) {
  FrameBudget b;
  const uint32_t c[] = {100, 300}, t[] = {0, 0};
  b.BeginWindow(c, t);
  EXPECT_EQ(b.Budget(0, 2, 100, 0, 50000, 700), 700u) << "targets of 0: the block-type floor";
  EXPECT_EQ(b.Budget(0, 2, 100, 0, 500, 700), 500u) << "unless the maximum is smaller";
  const uint32_t t2[] = {4000, 4000};
  b.BeginWindow(c, t2);
  EXPECT_EQ(b.Budget(0, 2, 100, 4000, 50000, 0), 2000u) << "a quarter of the complexity, a quarter of the pool";
  // 300 of the window's 400 complexity earns 6000 of the pooled 8000, so a frame may exceed its
  // own target of 4000.
  EXPECT_EQ(b.Budget(0, 2, 300, 4000, 50000, 0), 6000u);
  EXPECT_EQ(b.Budget(8000, 2, 100, 4000, 50000, 0), 400u) << "the audio reserve leaves nothing: a tenth of the target";
  EXPECT_EQ(b.Budget(0, 2, 100, 4000, 300, 0), 300u) << "a maximum below a tenth of the target wins";
}

TEST(FrameBudget, CarryIsHeldWithinTheWindowsTotalTarget) {
  FrameBudget b;
  const uint32_t c[] = {1, 1}, t[] = {1000, 1000};
  b.BeginWindow(c, t);
  b.Spent(1, 1000, 0);  // a frame far under its target
  EXPECT_EQ(b.carry(), 1000);
  b.EndWindow();
  // Five more windows that spend nothing would bring the carry to 6000 if it were not clamped.
  for (int i = 0; i < 5; ++i) {
    b.BeginWindow(c, t);
    b.Spent(1, 1000, 0);
    b.EndWindow();
  }
  EXPECT_EQ(b.carry(), 2000) << "clamped to the window's 2000";
  b.BeginWindow(c, t);
  // The overspend of 99000 is far beyond the saved 2000, so the lower clamp is what is measured.
  b.Spent(1, 1000, 100000);
  b.EndWindow();
  EXPECT_EQ(b.carry(), -2000);
}

TEST(FrameBudget, AKeyFrameCountsHalfAgainItsEntropy) {
  TestPlane noise = NaturalPlane(64, 32, 4), same = noise, blank(64, 32);
  const PlaneView now[] = {noise.view()}, before[] = {blank.view()};
  // Against an all-zero plane the differences are the pixels themselves, so both measures see one
  // histogram and differ only by the factor 1.5. The tolerance of 2 absorbs rounding.
  const uint32_t inter = InterFrameComplexity(now, before);
  const uint32_t key = KeyFrameComplexity(now);
  EXPECT_NEAR(static_cast<double>(key), 1.5 * inter, 2.0) << "every pixel moved: the same histogram";
  const PlaneView unchanged[] = {same.view()};
  EXPECT_EQ(InterFrameComplexity(now, unchanged), 0u);
  std::array<uint32_t, 256> h{};
  h.fill(1);
  // 256 equally likely symbols take 8 bits each: 2048 bits, or 256 bytes.
  EXPECT_EQ(EntropyBytes(h), 256u);
}

TEST(CostModel, StartsFromItsHistoryAndLearnsWithinItsClamps) {
  CostModel y(PlaneKind::kY);
  // Costs are in 1/256 bit, so this is 1.7 bits, truncated to 435. The pattern's 13056 is 51 bits
  // and the motion's 2048 is 8.
  EXPECT_EQ(y.costs()[Cost::kBlockType], 256 * 17 / 10);
  EXPECT_EQ(y.costs()[Cost::kPattern], 13056);
  EXPECT_EQ(y.costs()[Cost::kMotion], 2048);
  PlaneSpend spend;
  // Spends are pairs of bits and values. The clamp asserted below, 1024, is 4 bits. The runs' 200
  // bits a value would also be extreme, yet their cost must stay at its starting 3.5 bits.
  spend.block_types = {100000, 100};  // 1000 bits a value: far above the clamp
  spend.runs = {1000, 5};             // too few values to learn from
  y.Record(spend);
  // Recorded spends are checked only after NextFrame, so keep both calls, in this order, before
  // reading the costs.
  y.NextFrame();
  EXPECT_EQ(y.costs()[Cost::kBlockType], 1024);
  EXPECT_EQ(y.costs()[Cost::kRunValue], 256 * 35 / 10);
  // A flat plane has one colour to count: the estimate is the floor.
  TestPlane flat(16, 16, 9);
  y.EstimateColour(flat.view(), nullptr);
  EXPECT_EQ(y.costs()[Cost::kColour], 640);
}

}  // namespace
}  // namespace zelm::encoder::testing
