// Run blocks: the choice of scan pattern, the tolerance passes that flatten a block
// along it, and the walk that cuts the flattened values into coded runs (the same
// walk prices a pass and lays it out for the writer).
#pragma once

#include <array>
#include <cstdint>

#include "zelm/encoder/candidate.h"

namespace zelm::encoder {

// Runs one run block may send. A block can need up to 63, but the runs bundle's
// chunk counts are sized for 48 per block column: passes that need more are not
// offered, so that no chunk can outgrow its count field or a reader's buffer.
inline constexpr uint32_t kMaxRunsPerBlock = 48;

// The most values one run covers.
inline constexpr uint32_t kMaxRunLength = 16;

// Tolerances end at this value: no run was ended by the tolerance.
inline constexpr uint32_t kToleranceEnd = 256;

// The pattern with the smallest sum of |differences of successive values| plus the
// number of non-zero differences plus one (the first on ties). The SSSE3 version gives
// the same choice; BestScanPatternChooser picks it when the processor has SSSE3.
uint32_t ChooseScanPattern(const uint8_t *pixels);
uint32_t ChooseScanPatternSsse3(const uint8_t *pixels);
using ScanPatternChooser = uint32_t (*)(const uint8_t *pixels);
ScanPatternChooser BestScanPatternChooser();

// Pixels in the order of a pattern.
void AlongPattern(const uint8_t *pixels, uint32_t pattern, std::array<uint8_t, 64> &along);

// One pass at tolerance t: runs of at most 16 values whose range stays within t, each
// filled with its median (the middle value, or the mean of the two middle values
// rounded down). Returns the next tolerance (the smallest range that ended a run), or
// kToleranceEnd.
uint32_t FlattenRuns(const std::array<uint8_t, 64> &along, uint32_t t, std::array<uint8_t, 64> &flat);

// Every pass of one block, for the candidate sweep; FlattenRuns is one of them. A run
// from a given start only grows from pass to pass (the tolerance only grows), so each
// start keeps how far its run reached, with the range of each longer stretch, and its
// values so far in order: a longer run inserts only its new values to find its median.
class TolerancePasses {
 public:
  explicit TolerancePasses(const std::array<uint8_t, 64> &along) : along_(along) {}
  uint32_t Flatten(uint32_t t, std::array<uint8_t, 64> &flat);

 private:
  struct Start {
    uint8_t length = 0;                   // the run's values in the last pass that cut one here
    uint8_t sorted_count = 0;
    std::array<uint8_t, kMaxRunLength> sorted;  // along[i ..] in order
    std::array<uint16_t, kMaxRunLength> range;  // range[n]: largest - smallest of along[i .. i + n]
  };
  void Begin(uint32_t i);
  uint8_t Median(Start &s, uint32_t i, uint32_t n);

  const std::array<uint8_t, 64> &along_;
  std::array<Start, 64> starts_;
};

// A coded run: `length` positions from `start`, one colour for all (single) or one
// each; a piece at position 63 alone is the closing colour without a run value.
struct RunPiece {
  uint8_t start, length;
  bool single;
};
struct RunLayout {
  std::array<RunPiece, 64> pieces;
  uint32_t count = 0;      // pieces
  uint32_t runs = 0;       // run values sent
  uint32_t colours = 0;    // colours sent
};
void LayOutRuns(const std::array<uint8_t, 64> &flat, RunLayout &layout);

// The estimated cost of a layout (without the pattern number and block type).
int32_t RunEstimate(const RunLayout &layout, const Costs &costs);

}  // namespace zelm::encoder
