// Planes at the widest codable size coded by the full analysis and plane writer: every
// run-heavy block and every inter block of large DC still fits its chunks, and the
// reader decodes the encoder's reconstruction.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zelm/decoder/plane_decoder.h"
#include "zelm/encoder/cost_model.h"
#include "zelm/encoder/encoder_state.h"
#include "zelm/encoder/plane_analysis.h"
#include "zelm/encoder/plane_writer.h"
#include "zelm/encoder/run_coding.h"

namespace zelm::encoder {
namespace {

constexpr uint32_t kWidth = kMaxCodableWidth, kHeight = 32;

std::vector<uint8_t> Bytes(const BitSink &sink) {
  std::vector<uint8_t> out(sink.words().size() * 4);
  for (size_t i = 0; i < sink.words().size(); ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(sink.words()[i] >> (8 * k));
  return out;
}

// Writes the records and decodes the packet over the reference; the decoded plane
// must equal the writer's reconstruction.
void ExpectRoundTrip(const std::vector<uint8_t> &source, const std::vector<uint8_t> *reference,
                     std::span<const BlockRecord> blocks) {
  std::vector<uint8_t> recon(source.size()), decoded(source.size(), 0xEE);
  const std::vector<uint8_t> none(source.size(), 0);
  const std::vector<uint8_t> &previous = reference ? *reference : none;
  PlaneWriter writer;
  BitSink out;
  ASSERT_TRUE(writer.Write({source.data(), reference ? reference->data() : nullptr, recon.data(), kWidth, kHeight},
                           blocks, out));
  std::vector<uint64_t> memory(decoder::PlaneBundles::BytesFor(kWidth / 8) / 8 + 2, 0);
  decoder::PlaneBundles bundles;
  bundles.Attach(reinterpret_cast<uint8_t *>(memory.data()), kWidth / 8);
  const decoder::PlaneTarget t{decoded.data(), previous.data(), static_cast<int32_t>(kWidth), kWidth, kHeight};
  ASSERT_TRUE(decoder::DecodePlane(Bytes(out), t, bundles, false).complete);
  ASSERT_EQ(decoded, recon);
}

TEST(WidePlanes, RunHeavyBlocksFitTheirChunks) {
  // Along every row: an equal pair and a lone value, the densest run layout.
  std::vector<uint8_t> source(size_t{kWidth} * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      source[size_t{y} * kWidth + x] = static_cast<uint8_t>(x % 3 == 2 ? 200 + (x + y) % 50 : 10 + (x / 3 + y) % 90);
  const PlaneView view{source.data(), static_cast<int32_t>(kWidth), kWidth, kHeight};
  PlaneAnalysis analysis;
  analysis.Reset({view, view, false, CostModel(PlaneKind::kY).costs()});
  analysis.AnalyseBlocks(BestSadKernels(), RunSerially);
  // Every block as its lossless run pass along the row-order pattern.
  uint32_t most_runs = 0;
  for (BlockRecord &b : analysis.blocks()) {
    b.type = static_cast<uint8_t>(BlockType::kRun);
    b.parameter = 7 * 256;  // pattern 7 (rows, alternating), tolerance 0
  }
  for (uint32_t by = 0; by < analysis.blocks_y(); ++by)
    for (uint32_t bx = 0; bx < analysis.blocks_x(); ++bx) {
      BlockCode code;
      CodeChosenBlock(analysis, bx, by, code);
      most_runs = std::max(most_runs, code.runs.runs);
    }
  EXPECT_GE(most_runs, 40u) << "the content is about as run-heavy as a layout gets";
  EXPECT_LE(most_runs, kMaxRunsPerBlock);
  ExpectRoundTrip(source, nullptr, analysis.blocks());
}

TEST(WidePlanes, InterBlocksOfLargeDcAreHeldAndDecode) {
  // A source 128 below the reference everywhere: the transform of the difference
  // has a DC beyond the 10-bit first value of an inter-DC chunk.
  std::vector<uint8_t> source(size_t{kWidth} * kHeight), reference(source.size());
  std::mt19937 rng(1);
  for (size_t i = 0; i < source.size(); ++i) {
    reference[i] = static_cast<uint8_t>(128 + rng() % 8);
    source[i] = static_cast<uint8_t>(reference[i] - 128);
  }
  std::vector<BlockRecord> blocks((kWidth / 8) * (kHeight / 8));
  for (BlockRecord &b : blocks) b.type = static_cast<uint8_t>(BlockType::kInter), b.parameter = 0;
  ExpectRoundTrip(source, &reference, blocks);
}

}  // namespace
}  // namespace zelm::encoder
