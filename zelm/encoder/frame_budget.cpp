/*
 * Measures how hard frames are to code and shares a window's bytes among them in that proportion.
 * BeginWindow fills the pool, then each frame takes a Budget and reports back through Spent, which
 * shrinks both the pool and the complexity still to be served; EndWindow limits what passes to the
 * next window.
 */
#include "zelm/encoder/frame_budget.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "zelm/encoder/cost_model.h"

namespace zelm::encoder {
namespace {

constexpr int kMovedThreshold = 2;

}  // namespace

uint32_t KeyFrameComplexity(std::span<const PlaneView> planes) {
  uint64_t total = 0;
  for (const PlaneView &p : planes) {
    std::array<uint32_t, 256> h{};
    for (uint32_t y = 0; y < p.height; ++y) {
      const uint8_t *row = p.At(0, static_cast<int32_t>(y));
      for (uint32_t x = 0; x < p.width; ++x) ++h[row[x]];
    }
    total += EntropyBytes(h);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(total * 3 / 2, UINT32_MAX));
}

uint32_t InterFrameComplexity(std::span<const PlaneView> planes, std::span<const PlaneView> previous) {
  uint64_t total = 0;
  for (size_t i = 0; i < planes.size() && i < previous.size(); ++i) {
    const PlaneView &p = planes[i], &q = previous[i];
    std::array<uint32_t, 256> h{};
    for (uint32_t y = 0; y < p.height; ++y) {
      const uint8_t *row = p.At(0, static_cast<int32_t>(y));
      const uint8_t *before = q.At(0, static_cast<int32_t>(y));
      for (uint32_t x = 0; x < p.width; ++x)
        if (std::abs(row[x] - before[x]) > kMovedThreshold) ++h[row[x]];
    }
    total += EntropyBytes(h);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

uint64_t AudioReserve(std::span<const AudioTrackRate> tracks, uint32_t frames_ahead, uint32_t rate_numerator,
                      uint32_t rate_denominator) {
  if (rate_numerator == 0) return 0;
  uint64_t reserve = 0;
  for (const AudioTrackRate &t : tracks) {
    // Source bytes due in that time, scaled below by the compression ratio so far: 176400 bytes
    // per second for 10 frames at 30/1 is 58800, and a ratio of 10/45 reserves 13066.
    const uint64_t due = uint64_t{t.bytes_per_second} * frames_ahead * rate_denominator / rate_numerator;
    const uint64_t source = std::min<uint64_t>(due, t.bytes_remaining);
    if (t.source_consumed) reserve += source * t.compressed_so_far / t.source_consumed;
  }
  return reserve;
}

uint32_t BlockTypeFloor(std::span<const PlaneBlocks> planes) {
  uint64_t sum = 0;
  // Counts one type per 8x8 block and one per 16x16 area. At price 435, 64000 pixels have 1000 +
  // 250 types and need 531 bytes after doubling.
  for (const PlaneBlocks &p : planes)
    sum += uint64_t(std::max(p.block_type_cost, 0)) * (p.pixels / 64 + p.pixels / 256);
  return static_cast<uint32_t>(std::min<uint64_t>(2 * sum / 2048, UINT32_MAX));
}

void FrameBudget::BeginWindow(std::span<const uint32_t> complexities, std::span<const uint32_t> targets) {
  complexity_ = 0;
  for (uint32_t c : complexities) complexity_ += c;
  window_target_ = 0;
  for (uint32_t t : targets) window_target_ += t;
  pool_ = carry_ + window_target_;
}

uint32_t FrameBudget::Budget(uint64_t audio_reserve, uint32_t frames_in_window, uint32_t complexity,
                             uint32_t target, uint32_t maximum, uint32_t floor) const {
  const int64_t left = pool_ - static_cast<int64_t>(std::min<uint64_t>(audio_reserve, INT64_MAX / 2));
  int64_t budget = 0;
  if (left >= 0) {
    if (complexity_) {
      // With 3000 bytes left and complexities 100, 200 and 300, the first frame gets 500; once it
      // spends them, the second gets 2500 x 200 / 500 = 1000. The 128-bit product cannot overflow.
      budget = static_cast<int64_t>(static_cast<unsigned __int128>(left) * complexity / complexity_);
    } else {
      budget = left / std::max<uint32_t>(frames_in_window, 1);
    }
  }
  // An overdrawn pool still grants a tenth of the target or the floor. The maximum is applied
  // last, so it wins over both.
  budget = std::max<int64_t>(budget, target / 10);
  budget = std::max<int64_t>(budget, floor);
  budget = std::min<int64_t>(budget, maximum);
  return static_cast<uint32_t>(std::clamp<int64_t>(budget, 0, UINT32_MAX));
}

void FrameBudget::Spent(uint32_t complexity, uint32_t target, uint32_t frame_bytes) {
  pool_ -= frame_bytes;
  carry_ = std::clamp<int64_t>(carry_ + int64_t{target} - frame_bytes, INT32_MIN, INT32_MAX);
  // Pass the complexity given to BeginWindow, or later shares are skewed; the subtraction stops at
  // zero instead of wrapping.
  complexity_ -= std::min<uint64_t>(complexity, complexity_);
}

void FrameBudget::EndWindow() { carry_ = std::clamp<int64_t>(carry_, -window_target_, window_target_); }

}  // namespace zelm::encoder
