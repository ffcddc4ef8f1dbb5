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
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    if (!s.Codes(p)) continue;
    const uint32_t w = s.PlaneWidth(p), ht = s.PlaneHeight(p);
    const uint32_t blocks = (w / kBlockSize) * (ht / kBlockSize);
    std::span<BlockRecord> records(s.records.data(), blocks);
    RunParallel(blocks, [&](uint32_t k) { AnalyseBlock(records[k]); });
    h->progress_frame = -1;
    if (Report(h, 1, kEncodeStage[p])) s.cancel.store(1);
    const PlaneFrame plane{slot.planes[p], slot.key ? nullptr : s.reference[p], s.reconstruction[p], w, ht};
    if (!s.writer.Write(plane, records, s.packets[p])) return false;
    std::swap(s.reference[p], s.reconstruction[p]);
  }
  return true;
}

}  // namespace zelm::encoder
