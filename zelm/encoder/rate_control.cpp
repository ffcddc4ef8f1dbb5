/*
 * Feeds the rate controller from the encoder state, one window of frames at a time.
 * BeginWindowCompression must come first, because it stores the complexities that
 * OldestFrameBudget and ChargeOldestFrame read from the slots. Those two work on the slot at
 * window_first, so a frame has to be charged before the window moves past it.
 */
#include "zelm/encoder/rate_control.h"

#include <algorithm>

namespace zelm::encoder {
namespace {

// Packs the coded planes that have memory to the front of `out` and returns their number; rows are
// a plane width apart.
uint32_t PlanesOf(const EncoderState &s, const std::array<uint8_t *, kPlaneCount> &planes, PlaneView *out) {
  uint32_t n = 0;
  for (uint32_t p = 0; p < kPlaneCount; ++p)
    if (s.Codes(p) && planes[p])
      out[n++] = {planes[p], static_cast<int32_t>(s.PlaneWidth(p)), s.PlaneWidth(p), s.PlaneHeight(p)};
  return n;
}

}  // namespace

void BeginWindowCompression(EncoderState &s) {
  std::array<uint32_t, kMaxBatch> complexities{}, targets{};
  const std::array<uint8_t *, kPlaneCount> *previous = &s.reference;
  for (uint32_t i = 0; i < s.window_count; ++i) {
    // The window is a ring: with a batch of 8 and window_first 6, i = 3 is slot 1.
    FrameSlot &slot = s.window[(s.window_first + i) % s.batch];
    // Only the oldest frame (against new reference planes), the one after it (against
    // the oldest, just gated) and frames new to the window measure differently from
    // the last time.
    if (i < 2 || !slot.measured) {
      PlaneView now[kPlaneCount], before[kPlaneCount];
      const uint32_t n = PlanesOf(s, slot.planes, now);
      const uint32_t m = slot.key ? 0 : PlanesOf(s, *previous, before);
      // A key frame leaves m at 0, and missing earlier planes also make the counts differ; either
      // way the frame is measured on its own.
      slot.complexity = m == n ? InterFrameComplexity({now, n}, {before, m}) : KeyFrameComplexity({now, n});
      slot.measured = true;
    }
    complexities[i] = slot.complexity;
    targets[i] = slot.target;
    // This moves on even when a stored complexity was reused, so the next frame is still compared
    // with its direct predecessor.
    previous = &slot.planes;
  }
  s.rate.BeginWindow({complexities.data(), s.window_count}, {targets.data(), s.window_count});
}

uint32_t OldestFrameBudget(EncoderState &s) {
  std::array<AudioTrackRate, 64> rates{};
  const uint32_t tracks = std::min<uint32_t>(s.track_count, static_cast<uint32_t>(rates.size()));
  for (uint32_t t = 0; t < tracks; ++t) {
    const AudioTrack &a = s.tracks[t];
    rates[t] = {a.bytes_per_second(), a.remaining_bytes(), a.compressed_bytes(), a.source_consumed()};
  }
  const uint64_t reserve = AudioReserve({rates.data(), tracks}, s.window_count, s.rate_num, s.rate_den);

  PlaneBlocks floor_planes[kPlaneCount];
  uint32_t n = 0;
  for (uint32_t p = 0; p < kPlaneCount; ++p) {
    // Each call advances the models of all planes, so ask for a budget once per frame; the floor
    // below uses the costs after this step.
    s.cost_models[p].NextFrame();
    if (s.Codes(p))
      floor_planes[n++] = {s.cost_models[p].costs()[Cost::kBlockType], s.PlaneWidth(p) * s.PlaneHeight(p)};
  }
  const FrameSlot &slot = s.window[s.window_first];
  return s.rate.Budget(reserve, s.window_count, slot.complexity, slot.target, slot.maximum,
                       BlockTypeFloor({floor_planes, n}));
}

void ChargeOldestFrame(EncoderState &s, uint32_t frame_bytes) {
  const FrameSlot &slot = s.window[s.window_first];
  s.rate.Spent(slot.complexity, slot.target, frame_bytes);
}

void EndWindowCompression(EncoderState &s) { s.rate.EndWindow(); }

}  // namespace zelm::encoder
