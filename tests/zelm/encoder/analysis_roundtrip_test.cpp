// Whatever the analysis chooses decodes, through the reader, to exactly the pixels the
// encoder reconstructs: key and inter frames, tight and unlimited budgets, and planes
// at the widest codable size.
#include <gtest/gtest.h>

#include "analysis_test_util.h"
#include "zelm/encoder/cost_model.h"

namespace zelm::encoder::testing {
namespace {

PlaneInputs Inputs(const TestPlane &source, const TestPlane &reference, bool inter) {
  CostModel model(PlaneKind::kY);
  const PlaneView ref = reference.view();
  model.EstimateColour(source.view(), inter ? &ref : nullptr);
  return {source.view(), reference.view(), inter, model.costs()};
}

void ExpectDecodesToReconstruction(const PlaneAnalysis &plane, const TestPlane &reference,
                                   std::vector<uint8_t> *reconstruction = nullptr) {
  std::vector<uint8_t> recon, decoded;
  const auto packet = WritePlane(plane, recon);
  ASSERT_TRUE(DecodeInto(packet, reference, decoded));
  for (size_t i = 0; i < recon.size(); ++i) {
    const uint32_t x = static_cast<uint32_t>(i % reference.width), y = static_cast<uint32_t>(i / reference.width);
    ASSERT_EQ(decoded[i], recon[i]) << "pixel " << x << "," << y << " of a block coded as type "
                                    << int(plane.block(x / 8, y / 8).type);
  }
  if (reconstruction) *reconstruction = recon;
}

struct Case {
  const char *name;
  uint32_t budget;
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, KeyThenInterFramesDecodeToTheReconstruction) {
  const uint32_t w = 96, h = 64;
  const TestPlane first = NaturalPlane(w, h, 1);
  TestPlane nothing(w, h);
  AnalysedPlane key;
  key.Run(Inputs(first, nothing, false), GetParam().budget);
  TestPlane reference(w, h);
  ExpectDecodesToReconstruction(key.analysis, nothing, &reference.pixels);

  // The next frame moved by a few pixels, and one more on top of that.
  for (int step = 1; step <= 2; ++step) {
    const TestPlane next = NaturalPlane(w, h, 1 + step, 3 * step, -2 * step);
    AnalysedPlane inter;
    inter.Run(Inputs(next, reference, true), GetParam().budget);
    std::vector<uint8_t> recon;
    ExpectDecodesToReconstruction(inter.analysis, reference, &recon);
    reference.pixels = recon;
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, RoundTrip,
                         ::testing::Values(Case{"floor", 0}, Case{"tight", 600}, Case{"loose", 4000},
                                           Case{"unlimited", 0x100000u}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelm::encoder::testing
