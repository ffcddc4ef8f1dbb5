#include "zelm/encoder/frame_coder.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <utility>

#include "zelm/encoder/messages.h"
#include "zelm/encoder/workers.h"

namespace zelm::encoder {
namespace {

constexpr std::array<const char *, kPlaneCount> kCompressStage{kStageCompressY, kStageCompressCr, kStageCompressCb,
                                                              kStageCompressAlpha};
constexpr std::array<const char *, kPlaneCount> kEncodeStage{kStageEncodeY, kStageEncodeCr, kStageEncodeCb,
                                                            kStageEncodeAlpha};

// A stage message; a cancel asked for now takes effect after the frame.
void Stage(ZelmMakeHandle *h, const char *message) {
  h->progress_frame = -1;
  if (Report(h, 1, message)) BlockOf(h)->state->cancel.store(1);
}

void OnWorkers(uint32_t count, const std::function<void(uint32_t)> &item) { RunParallel(count, item); }

PlaneSpend SpendOf(const BundleCoder &b) {
  auto of = [&](Bundle x) { return BundleSpend{b.chunk_bits(x), b.value_count(x)}; };
  return {of(Bundle::kBlockTypes), of(Bundle::kSubBlockTypes), of(Bundle::kColours),  of(Bundle::kPatterns),
          of(Bundle::kXOffsets),   of(Bundle::kYOffsets),      of(Bundle::kIntraDc),  of(Bundle::kInterDc),
          of(Bundle::kRuns)};
}

bool CodePlanes(ZelmMakeHandle *h, const FrameSlot &slot, uint32_t budget) {
  EncoderState &s = *BlockOf(h)->state;
  const bool first_of_file = h->frames_done == 0;
  const bool inter = !slot.key && !first_of_file;
  const SadKernels sad = BestSadKernels();
  std::array<PlaneAnalysis *, kPlaneCount> planes{};
  uint32_t count = 0;

  // The 8x8 analysis of every plane (the motion search first in inter frames).
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    if (!s.Codes(p)) continue;
    const uint32_t w = s.PlaneWidth(p), ht = s.PlaneHeight(p);
    const PlaneView source{slot.planes[p], static_cast<int32_t>(w), w, ht};
    const PlaneView reference{s.reference[p], static_cast<int32_t>(w), w, ht};
    s.cost_models[p].EstimateColour(source, inter ? &reference : nullptr);
    s.analysis[p].Reset({source, reference, inter, s.cost_models[p].costs()});
    Stage(h, kCompressStage[p]);
    s.analysis[p].SearchMotion(sad, OnWorkers);
    s.analysis[p].AnalyseBlocks(sad, OnWorkers);
    planes[count++] = &s.analysis[p];
  }
  // The 16x16 analysis; one message covers both chrominance planes.
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    if (!s.Codes(p)) continue;
    if (p == kPlaneY) Stage(h, kStageHighY);
    if (p == kPlaneCr) Stage(h, kStageHighCr);
    if (p == kPlaneAlpha) Stage(h, kStageHighAlpha);
    s.analysis[p].AnalyseAreas(sad, OnWorkers);
  }
  const std::span<PlaneAnalysis *const> all(planes.data(), count);
  Stage(h, kStageAllocating);
  AllocateBlocks(all, budget);
  Stage(h, kStageMerging);
  MergeAreas(all, budget);

  // The planes are independent: each is written by its own writer into its own packet
  // and reconstruction, one plane per work item, so the bytes never depend on the
  // threads. The stage messages come first, in the planes' order.
  std::array<uint32_t, kPlaneCount> coded{};
  uint32_t coded_count = 0;
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    if (!s.Codes(p)) continue;
    Stage(h, kEncodeStage[p]);
    coded[coded_count++] = p;
  }
  std::array<bool, kPlaneCount> written{};
  RunParallel(coded_count, [&](uint32_t i) {
    const uint32_t p = coded[i];
    const PlaneFrame plane{slot.planes[p], inter ? s.reference[p] : nullptr, s.reconstruction[p], s.PlaneWidth(p),
                           s.PlaneHeight(p)};
    written[i] = s.writers[p].Write(plane, s.analysis[p].blocks(), s.packets[p]);
  });
  for (uint32_t i = 0; i < coded_count; ++i) {
    const uint32_t p = coded[i];
    if (!written[i]) return false;
    s.cost_models[p].Record(SpendOf(s.writers[p].bundles()));
    std::swap(s.reference[p], s.reconstruction[p]);
  }
  return true;
}

}  // namespace

bool CodeFramePlanes(ZelmMakeHandle *h, const FrameSlot &slot, uint32_t budget) {
  // The per-frame work memory (block records, candidate lists) may not be had: the
  // frame fails and the caller sets the error flag.
  try {
    return CodePlanes(h, slot, budget);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace zelm::encoder
