#include "zelm/encoder/frame_coder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zelm/encoder/messages.h"
#include "zelm/encoder/workers.h"

namespace zelm::encoder {
namespace {

constexpr std::array<const char *, kPlaneCount> kEncodeStage{kStageEncodeY, kStageEncodeCr, kStageEncodeCb,
                                                            kStageEncodeAlpha};

// The analysis of one block. Every block is coded raw for now: the lossless end of the
// coder, whatever the budget. The rate-distortion analysis replaces this with the
// block's candidate list and the allocation's choice.
void AnalyseBlock(BlockRecord &record) {
  record.dx = record.dy = 0;
  record.candidate_count = 1;
  record.chosen_index = 0;
  record.candidates[0] = Candidate{0, 0, 0, static_cast<uint8_t>(BlockType::kRaw)};
  record.type = static_cast<uint8_t>(BlockType::kRaw);
  record.parameter = 0;
  record.cost = record.error = 0;
}

}  // namespace

bool CodeFramePlanes(ZelmMakeHandle *h, const FrameSlot &slot, uint32_t budget) {
  EncoderState &s = *BlockOf(h)->state;
  (void)budget;  // raw blocks need no allocation; the analysis spends it
  std::array<uint32_t, kPlaneCount> coded{};
  uint32_t count = 0;
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    if (!s.Codes(p)) continue;
    coded[count++] = p;
    std::span<BlockRecord> records(s.records[p]);
    RunParallel(static_cast<uint32_t>(records.size()), [&](uint32_t k) { AnalyseBlock(records[k]); });
  }
  // The planes are independent: each is written by its own writer into its own packet
  // and reconstruction, one plane per work item, so the bytes never depend on the
  // threads. The stage messages come first, in the planes' order.
  h->progress_frame = -1;
  for (uint32_t i = 0; i < count; ++i)
    if (Report(h, 1, kEncodeStage[coded[i]])) s.cancel.store(1);
  std::array<bool, kPlaneCount> written{};
  RunParallel(count, [&](uint32_t i) {
    const uint32_t p = coded[i];
    const PlaneFrame plane{slot.planes[p], slot.key ? nullptr : s.reference[p], s.reconstruction[p], s.PlaneWidth(p),
                           s.PlaneHeight(p)};
    written[i] = s.writers[p].Write(plane, s.records[p], s.packets[p]);
  });
  for (uint32_t i = 0; i < count; ++i) {
    if (!written[i]) return false;
    std::swap(s.reference[coded[i]], s.reconstruction[coded[i]]);
  }
  return true;
}

}  // namespace zelm::encoder
