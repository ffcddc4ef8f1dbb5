// Choosing how one 4x4 block is coded, against the picture the decoder holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vex/encoder/options.h"
#include "vex/encoder/palette_coder.h"
#include "vex/format/blocks.h"

namespace vexenc {

using vexor::kBlockPixels;
using vexor::kBlockSide;
// A block's pixels, row by row.
using Block = std::array<uint8_t, kBlockPixels>;

using vexor::BlockKind;
using vexor::FullMode;

struct BlockCode {
  BlockKind kind = BlockKind::kSkip;
  FullMode mode = FullMode::kNormal;
  uint8_t color = 0;   // solid
  uint16_t pair = 0;   // two-colour: c0 in the low byte, c1 in the high byte
  uint16_t mask = 0;   // two-colour: bit k set gives pixel k the colour c1
  Block pixels{};      // what the decoder draws (not for skip)
};

// With a tolerance only: the cheapest coding that keeps every pixel within it: skip,
// then one colour, then two colours, then ("VXR4") 2x2 squares or row pairs, then
// every pixel. With a quality: the coding of least distortion + lambda x bits (a
// tolerance then rules out codings that pass it). With neither the block comes out
// exactly.
class BlockChooser {
 public:
  BlockChooser(Format format, int tolerance, int quality = 0);

  // The colours the decoder shows for the frame; the tolerance is measured on them
  // (largest difference of red, green or blue).
  void SetPalette(const Palette &shown);

  // run_color: the colour of the solid run the block would continue, or -1. A block
  // that this colour fills well enough joins the run. Without `may_skip` the block is
  // always drawn (the first frame, which a looping player decodes over whatever the
  // last frame left).
  BlockCode Choose(const Block &source, const Block &held, int run_color, bool may_skip = true) const;

 private:
  BlockCode ChooseExact(const Block &source, const Block &held, bool may_skip) const;
  BlockCode ChooseNear(const Block &source, const Block &held, int run_color, bool may_skip) const;
  BlockCode ChooseRd(const Block &source, const Block &held, int run_color, bool may_skip) const;
  uint8_t Distance(uint8_t a, uint8_t b) const { return distance_[a * 256u + b]; }
  uint32_t Squared(uint8_t a, uint8_t b) const { return squared_[a * 256u + b]; }
  uint32_t BlockDistortion(const Block &coded, const Block &source) const;
  bool Within(const Block &coded, const Block &source) const;

  bool vxr4_;
  int tolerance_;
  uint32_t lambda_;                 // 0: no rate-distortion choice
  std::vector<uint8_t> distance_;   // 256 x 256, largest component difference
  std::vector<uint32_t> squared_;   // 256 x 256, sum of squared component differences
};

}  // namespace vexenc
