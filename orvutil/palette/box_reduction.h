// Reduction of a colour histogram to a given number of colours by splitting boxes.
//
// The non-empty cells are gathered once into a list; a box is a range of that list.
// Each box knows its best split among 512 candidate codes: code k limits red, green and
// blue to k mod 64 (a component whose bit 6, 7 or 8 of k is set is not limited) and puts
// the cells within all limits first. The box whose split lowers the error most is split
// next, until the target is reached or no split gains anything.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "orvutil/palette/histogram.h"

namespace orv::palette {

using Rgb = std::array<uint8_t, 3>;

struct Cell {
  uint32_t code;   // 6-bit colour code
  uint32_t count;
};

// Error weights of red, green and blue.
inline constexpr uint64_t kRedWeight = 30, kGreenWeight = 58, kBlueWeight = 12;
inline constexpr uint32_t kSplitCodes = 512;

// Colour and error of a set of cells: the colour is the count-weighted mean of the
// 6-bit components times 4 (truncated), the error the weighted squared distance of the
// cells to that colour at 6 bits.
struct BoxStats {
  Rgb colour{};
  uint64_t error = 0;
};
BoxStats MeasureCells(const Cell *cells, uint32_t count);

struct SplitChoice {
  bool valid = false;    // both parts non-empty
  uint32_t code = 0;     // winning code (boxes of more than 2 cells)
  uint32_t first_cells = 0;
  BoxStats first, second;
};
// The best split of cells (reordered in place so that the first part comes first).
SplitChoice ChooseSplit(Cell *cells, uint32_t count);

// Called with each progress text and whether it is the first; true asks to stop.
using ProgressReport = std::function<bool(const char *text, bool first)>;

// Reduces the histogram to at most target colours, in box order. A stop request ends
// the reduction with the boxes made so far.
std::vector<Rgb> ReduceColours(const Histogram &histogram, uint32_t target, const ProgressReport &report);

}  // namespace orv::palette
