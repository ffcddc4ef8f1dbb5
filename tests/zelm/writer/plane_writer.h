// Test-side writer of plane packets: blocks are added in order, row by row, with their
// values; Finish() lays out the symbol maps, the bundle chunks of each row and the
// blocks' own bits exactly as a reader expects them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zelm/format/bit_writer.h"
#include "zelm/format/bitstream.h"
#include "zelm/format/chunk_writer.h"
#include "zelm/format/idct.h"
#include "zelm/format/symbol_map.h"

namespace zelm::testing {

struct RunPiece {
  uint32_t length;               // 1..16
  bool single_colour;            // one colour for the whole run, else one per position
  std::vector<uint8_t> colours;  // 1 or `length` colours
};

using PlaneWriterOptions = ChunkWriterOptions;

class PlaneWriter {
 public:
  PlaneWriter(uint32_t width, uint32_t height, PlaneWriterOptions options = {});

  // The maps to send (tree 0, the identity, unless a test sets another).
  std::array<SymbolMap, kMapCount> maps{};

  void Skip();
  void Motion(int32_t dx, int32_t dy);
  void Fill(uint8_t colour);
  void Raw(const std::array<uint8_t, 64> &colours);
  void Pattern(uint8_t c0, uint8_t c1, const std::array<uint8_t, 8> &rows);
  // Pieces cover the 64 positions; a piece starting at position 63 sends only its colour.
  void Run(uint32_t pattern, const std::vector<RunPiece> &pieces);
  // These return the coefficients / residue a reader will see.
  Coefficients Intra(int16_t dc, const Coefficients &coef, uint32_t quantiser);
  Coefficients Inter(int32_t dx, int32_t dy, int16_t dc, const Coefficients &coef, uint32_t quantiser);
  std::array<int32_t, 64> Residue(int32_t dx, int32_t dy, const std::array<int32_t, 64> &residue,
                                  uint32_t max_uses = 128);
  // A block type no block uses (10..15).
  void Unused(uint8_t type);

  // A scaled block in an even row: the next Run/Intra/Fill/Pattern/Raw call gives its
  // sub-block (other sub-types take no call). In the odd row below: ScaledAgain().
  void Scaled(BlockType sub);
  void ScaledAgain();

  // The packet, padded to whole words.
  std::vector<uint8_t> Finish();

 private:
  struct Row {
    std::array<std::vector<int32_t>, kBundleCount> values;
    BitWriter bits;
  };
  Row &row() { return rows_[in_sub_block_ ? sub_row_ : y_ / kBlockSize]; }
  void Push(Bundle b, int32_t v) { row().values[static_cast<uint32_t>(b)].push_back(v); }
  void BeginBlock(BlockType type);
  void EndBlock(uint32_t columns = 1);

  uint32_t width_;
  PlaneWriterOptions options_;
  std::vector<Row> rows_;
  uint32_t x_ = 0, y_ = 0;
  bool in_sub_block_ = false;
  uint32_t sub_row_ = 0;
};

}  // namespace zelm::testing
