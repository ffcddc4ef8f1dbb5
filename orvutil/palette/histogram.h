// The colour histogram of palette building: one 32-bit counter per colour at 6 bits per
// component (red * 4096 + green * 64 + blue).
#pragma once

#include <cstdint>
#include <vector>

#include "orvutil/picture/colour_tables.h"
#include "orvutil/picture/frame.h"

namespace orv::palette {

class Histogram {
 public:
  Histogram() : counts_(picture::kColourCodes6, 0) {}

  // Counts every pixel of rect (indexed frames through their palette).
  void AddFrame(const picture::FrameView &frame, picture::Rect rect);
  // Counters stop at their largest value instead of wrapping.
  void Add(uint32_t code6, uint64_t count);
  void Clear(uint32_t code6) { counts_[code6] = 0; }

  uint32_t Count(uint32_t code6) const { return counts_[code6]; }
  std::vector<uint32_t> &Counts() { return counts_; }
  const std::vector<uint32_t> &Counts() const { return counts_; }

 private:
  std::vector<uint32_t> counts_;
  uint64_t total_ = 0;  // everything counted so far; below 2^32 no counter can overflow
};

}  // namespace orv::palette
