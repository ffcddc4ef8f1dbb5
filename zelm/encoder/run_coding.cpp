// Run blocks along scan patterns.
#include "zelm/encoder/run_coding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cpu_features.h"
#include "zelm/format/scan_tables.h"

namespace zelm::encoder {

uint32_t ChooseScanPattern(const uint8_t *pixels) {
  uint32_t best = 0, best_score = ~0u;
  for (uint32_t p = 0; p < kScanPatternCount; ++p) {
    const auto &order = kScanPatterns[p];
    uint32_t score = 1;
    for (uint32_t i = 1; i < 64; ++i) {
      const int d = pixels[order[i]] - pixels[order[i - 1]];
      // Neighbours 10, 10, 13 add 0, then 3 + 1.
      score += static_cast<uint32_t>(std::abs(d)) + (d != 0);
    }
    if (score < best_score) best_score = score, best = p;
  }
  return best;
}

ScanPatternChooser BestScanPatternChooser() {
#if defined(__x86_64__) || defined(__i386__)
  if (orv::platform::CpuFeatures() & orv::platform::kCpuSsse3) return ChooseScanPatternSsse3;
#endif
  return ChooseScanPattern;
}

void AlongPattern(const uint8_t *pixels, uint32_t pattern, std::array<uint8_t, 64> &along) {
  for (uint32_t i = 0; i < 64; ++i) along[i] = pixels[kScanPatterns[pattern][i]];
}

// Starts from fresh state, so calls may come with t in any order; a kept TolerancePasses needs t
// never to fall.
uint32_t FlattenRuns(const std::array<uint8_t, 64> &along, uint32_t t, std::array<uint8_t, 64> &flat) {
  return TolerancePasses(along).Flatten(t, flat);
}

// A start's ranges, on its first run; past the end of the block above any tolerance.
void TolerancePasses::Begin(uint32_t i) {
  Start &s = starts_[i];
  uint32_t lo = along_[i], hi = along_[i];
  // Ranges never shrink as n grows, so Flatten can resume at the old length and stop at the first
  // range above t.
  for (uint32_t n = 0; n < kMaxRunLength; ++n) {
    if (i + n < 64) {
      lo = std::min<uint32_t>(lo, along_[i + n]), hi = std::max<uint32_t>(hi, along_[i + n]);
      s.range[n] = static_cast<uint16_t>(hi - lo);
    } else {
      s.range[n] = kToleranceEnd;
    }
  }
  s.length = 1;
}

// For one start, n must not fall between calls: the earlier values are already in sorted and only
// the new ones are inserted. For 3, 9, 4, 6 the middle pair 4 and 6 gives 5.
inline uint8_t TolerancePasses::Median(Start &s, uint32_t i, uint32_t n) {
  for (uint32_t m = s.sorted_count; m < n; ++m) {
    const uint8_t x = along_[i + m];
    uint32_t j = m;
    for (; j > 0 && s.sorted[j - 1] > x; --j) s.sorted[j] = s.sorted[j - 1];
    s.sorted[j] = x;
  }
  s.sorted_count = static_cast<uint8_t>(n);
  return n % 2 ? s.sorted[n / 2] : static_cast<uint8_t>((s.sorted[n / 2 - 1] + s.sorted[n / 2]) / 2);
}

// Extends each run as far as t allows, then goes on behind it. t must stay below kToleranceEnd, or
// a run would grow past the block. Any tolerance above t but below the result cuts the same runs,
// so a sweep can jump straight to the result.
uint32_t TolerancePasses::Flatten(uint32_t t, std::array<uint8_t, 64> &flat) {
  uint32_t next = kToleranceEnd;
  for (uint32_t i = 0; i < 64;) {
    Start &s = starts_[i];
    if (s.length == 0) Begin(i);
    uint32_t n = s.length;  // values in the run
    while (n < kMaxRunLength && s.range[n] <= t) ++n;
    s.length = static_cast<uint8_t>(n);
    // Ended by the tolerance rather than by the length limit or the block's end.
    if (n < kMaxRunLength && s.range[n] != kToleranceEnd) next = std::min<uint32_t>(next, s.range[n]);
    std::memset(flat.data() + i, Median(s, i, n), n);
    i += n;
  }
  return next;
}

void LayOutRuns(const std::array<uint8_t, 64> &v, RunLayout &layout) {
  layout.count = layout.runs = layout.colours = 0;
  uint32_t i = 0;
  while (i < 63) {
    uint32_t j;
    bool single;
    // In 5, 7, 9, 9 the stretch covers only 5 and 7: it stops where an equal pair begins and
    // leaves that pair to a single run.
    if (v[i] != v[i + 1]) {
      // Differing values, sent one colour each; a stretch reaching the last position
      // takes it along unless the length limit stops it exactly there.
      j = i + 1;
      while (j < 63 && j < i + kMaxRunLength && v[j] != v[j + 1]) ++j;
      // From i = 47, sixteen values end at 62 and position 63 is left as the closing colour; from
      // 48, taking it along makes exactly sixteen.
      if (j == 63 && i + kMaxRunLength != 63) j = 64;
      single = false;
    } else {
      j = i + 1;
      while (j < 64 && j < i + kMaxRunLength && v[j] == v[i]) ++j;
      single = true;
    }
    layout.pieces[layout.count++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j - i), single};
    ++layout.runs;
    layout.colours += single ? 1 : j - i;
    i = j;
  }
  if (i == 63) {
    layout.pieces[layout.count++] = {63, 1, true};
    ++layout.colours;
  }
}

// The closing piece is counted in colours but not in runs, so it adds a colour and no run value.
int32_t RunEstimate(const RunLayout &layout, const Costs &costs) {
  return static_cast<int32_t>(layout.colours) * costs[Cost::kColour] +
         static_cast<int32_t>(layout.runs) * (costs[Cost::kRunValue] + kBitCost);
}

}  // namespace zelm::encoder
