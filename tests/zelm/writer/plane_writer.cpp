/*
 * Collects the blocks of one plane and turns them into a packet. Block calls append values to the
 * bundles of their block row, and directly coded bits to that row's BitWriter, and EndBlock moves
 * on to the next place. Finish() then writes the maps and, row by row, new chunks for the bundles
 * that have run out, followed by the row's bits. Blocks must come left to right and top to bottom,
 * since their place is not passed in.
 */
#include "plane_writer.h"

#include "zelm/format/coefficients.h"

namespace zelm::testing {

PlaneWriter::PlaneWriter(uint32_t width, uint32_t height, PlaneWriterOptions options)
    : width_(width), options_(options), rows_(height / kBlockSize) {}

void PlaneWriter::BeginBlock(BlockType type) {
  if (!in_sub_block_) Push(Bundle::kBlockTypes, static_cast<int32_t>(type));
}

// A sub-block only clears the flag, because Scaled() has already moved past both columns.
void PlaneWriter::EndBlock(uint32_t columns) {
  if (in_sub_block_) {
    in_sub_block_ = false;
    return;
  }
  x_ += kBlockSize * columns;
  if (x_ >= width_) x_ = 0, y_ += kBlockSize;
}

void PlaneWriter::Skip() {
  BeginBlock(BlockType::kSkip);
  EndBlock();
}

void PlaneWriter::Motion(int32_t dx, int32_t dy) {
  BeginBlock(BlockType::kMotion);
  Push(Bundle::kXOffsets, dx);
  Push(Bundle::kYOffsets, dy);
  EndBlock();
}

void PlaneWriter::Fill(uint8_t colour) {
  BeginBlock(BlockType::kFill);
  Push(Bundle::kColours, colour);
  EndBlock();
}

void PlaneWriter::Raw(const std::array<uint8_t, 64> &colours) {
  BeginBlock(BlockType::kRaw);
  for (uint8_t c : colours) Push(Bundle::kColours, c);
  EndBlock();
}

void PlaneWriter::Pattern(uint8_t c0, uint8_t c1, const std::array<uint8_t, 8> &rows) {
  BeginBlock(BlockType::kPattern);
  Push(Bundle::kColours, c0);
  Push(Bundle::kColours, c1);
  for (uint8_t r : rows) Push(Bundle::kPatterns, r);
  EndBlock();
}

void PlaneWriter::Run(uint32_t pattern, const std::vector<RunPiece> &pieces) {
  BeginBlock(BlockType::kRun);
  row().bits.Put(pattern, kPatternNumberBits);
  uint32_t i = 0;
  for (const RunPiece &p : pieces) {
    // With one position left the length and the colour flag are implied: pieces of 16, 16, 16 and
    // 15 reach 63, and the fifth sends just its colour.
    if (i == 63) {
      Push(Bundle::kColours, p.colours.front());
      break;
    }
    Push(Bundle::kRuns, static_cast<int32_t>(p.length - 1));
    row().bits.PutBit(p.single_colour);
    for (uint8_t c : p.colours) Push(Bundle::kColours, c);
    i += p.length;
  }
  EndBlock();
}

Coefficients PlaneWriter::Intra(int16_t dc, const Coefficients &coef, uint32_t quantiser) {
  BeginBlock(BlockType::kIntra);
  Push(Bundle::kIntraDc, dc);
  Coefficients coded;
  WriteCoefficients(row().bits, coef, quantiser, coded);
  // The first coefficient travels in its bundle, not in the row's bits, so it is put back to make
  // the returned block complete.
  coded[0] = dc;
  EndBlock();
  return coded;
}

Coefficients PlaneWriter::Inter(int32_t dx, int32_t dy, int16_t dc, const Coefficients &coef, uint32_t quantiser) {
  BeginBlock(BlockType::kInter);
  Push(Bundle::kXOffsets, dx);
  Push(Bundle::kYOffsets, dy);
  Push(Bundle::kInterDc, dc);
  Coefficients coded;
  WriteCoefficients(row().bits, coef, quantiser, coded);
  coded[0] = dc;
  EndBlock();
  return coded;
}

std::array<int32_t, 64> PlaneWriter::Residue(int32_t dx, int32_t dy, const std::array<int32_t, 64> &residue,
                                             uint32_t max_uses) {
  BeginBlock(BlockType::kResidue);
  Push(Bundle::kXOffsets, dx);
  Push(Bundle::kYOffsets, dy);
  std::array<int32_t, 64> coded;
  WriteResidue(row().bits, residue, max_uses, coded);
  EndBlock();
  return coded;
}

void PlaneWriter::Unused(uint8_t type) {
  Push(Bundle::kBlockTypes, type);
  EndBlock();
}

void PlaneWriter::Scaled(BlockType sub) {
  Push(Bundle::kBlockTypes, static_cast<int32_t>(BlockType::kScaled));
  Push(Bundle::kSubBlockTypes, static_cast<int32_t>(sub));
  // The row is kept before EndBlock, which may wrap to the next one, while the sub-block's values
  // still belong here. The flag is set after it, or EndBlock would take the scaled block for a
  // sub-block and not advance.
  sub_row_ = y_ / kBlockSize;
  EndBlock(2);
  in_sub_block_ = sub == BlockType::kRun || sub == BlockType::kIntra || sub == BlockType::kFill ||
                  sub == BlockType::kPattern || sub == BlockType::kRaw;
}

void PlaneWriter::ScaledAgain() {
  Push(Bundle::kBlockTypes, static_cast<int32_t>(BlockType::kScaled));
  EndBlock(2);
}

std::vector<uint8_t> PlaneWriter::Finish() {
  BitWriter out;
  ChunkWriter chunks(maps, width_, options_);
  chunks.WriteMaps(out);
  std::array<size_t, kBundleCount> size{}, consumed{};
  std::array<bool, kBundleCount> finished{};
  for (size_t r = 0; r < rows_.size(); ++r) {
    for (uint32_t b = 0; b < kBundleCount; ++b) {
      // A chunk lasts until its values are used. If a bundle is empty in rows 0 and 1 and has five
      // values in row 2, row 0 sends those five and nothing more is sent for it before row 3.
      if (finished[b] || consumed[b] < size[b]) continue;
      // The chunk holds the values of the next row that uses the bundle.
      size_t s = r;
      while (s < rows_.size() && rows_[s].values[b].empty()) ++s;
      if (s == rows_.size()) {
        // A count of zero ends the bundle; it is sent once, and finished keeps later rows from
        // repeating it.
        out.Put(0, CountBits(static_cast<Bundle>(b), width_));
        finished[b] = true;
        continue;
      }
      chunks.Write(out, static_cast<Bundle>(b), rows_[s].values[b]);
      size[b] = rows_[s].values[b].size();
      consumed[b] = 0;
    }
    for (uint32_t b = 0; b < kBundleCount; ++b) consumed[b] += rows_[r].values[b].size();
    out.Append(rows_[r].bits);
  }
  out.PadToWord();
  return out.bytes();
}

}  // namespace zelm::testing
