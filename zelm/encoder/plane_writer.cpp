/*
 * Writes one plane's chosen block codings as bits and builds the reconstructed plane alongside.
 * Write makes two passes: the first walks the blocks in raster order, pushing values into the
 * bundles and loose bits into side_bits_; the second puts out the bundle maps, then each row's
 * chunks followed by that row's side bits. The Collect methods handle one block each, either
 * directly or through CodeBlock and Emit. A false from one of them ends Write before out is
 * touched.
 */
#include "zelm/encoder/plane_writer.h"

#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "zelm/encoder/area_analysis.h"
#include "zelm/encoder/messages.h"
#include "zelm/format/coefficients.h"

namespace zelm::encoder {
namespace {

constexpr int32_t kMaxOffset = 15;

}  // namespace

bool PlaneWriter::Write(const PlaneFrame &plane, std::span<const BlockRecord> blocks, BitSink &out) {
  plane_ = plane;
  const uint32_t columns = plane.width / kBlockSize, rows = plane.height / kBlockSize;
  // Surplus records are tolerated, missing ones are not.
  if (blocks.size() < size_t{columns} * rows) return false;
  bundles_.Begin(plane.width, rows);
  side_bits_.Clear();
  row_side_end_.clear();
  row_side_end_.reserve(rows);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      const Block b{column * kBlockSize, row * kBlockSize, blocks[size_t{row} * columns + column]};
      // Only the left block of a scaled area is looked at as a block; the right one is passed
      // along for its type, which in the upper row is the sub-block type.
      if (b.record.type == static_cast<uint8_t>(BlockType::kScaled)) {
        // A scaled area covers this column and the next one.
        if (column + 1 >= columns || !CollectScaled(b, blocks[size_t{row} * columns + column + 1])) return false;
        // Together with the loop's own step this moves on two columns.
        ++column;
        continue;
      }
      if (!CollectBlock(b)) return false;
    }
    bundles_.EndRow();
    // Side bits of all rows lie in one run, so each row's end is noted: with ends 120 and 200, the
    // second row owns bits 120 up to 200.
    row_side_end_.push_back(side_bits_.bit_count());
  }
  // The bundles must be complete before their maps can be written, which is why no output is
  // produced during the first pass.
  if (!bundles_.Finish()) return false;

  out.Clear();
  bundles_.WriteMaps(out);
  uint64_t side_begin = 0;
  for (uint32_t row = 0; row < rows; ++row) {
    bundles_.WriteRowChunks(out, row);
    out.AppendRange(side_bits_, side_begin, row_side_end_[row]);
    side_begin = row_side_end_[row];
  }
  out.PadToWord();
  return true;
}

bool PlaneWriter::CollectBlock(const Block &b) {
  switch (static_cast<BlockType>(b.record.type)) {
    case BlockType::kSkip:
      return CollectSkip(b);
    case BlockType::kMotion:
      return CollectMotion(b);
    case BlockType::kFill:
      return CollectFill(b);
    case BlockType::kPattern:
      return CollectPattern(b);
    case BlockType::kRaw:
      return CollectRaw(b);
    case BlockType::kRun:
    case BlockType::kResidue:
    case BlockType::kIntra:
    case BlockType::kInter:
      return CollectCoded(b);
    case BlockType::kScaled:
      return false;  // only as the left block of an area, handled by the row loop
  }
  orv::platform::ShowMessageBox(kBoxUnknownBlockType, kBoxCaption, orv::platform::BoxIcon::kError);
  return true;  // the block is left out
}

// Refuses a plane without a reference, an offset beyond 15 and a block that would reach outside
// the plane; the reconstruction is unchanged then.
bool PlaneWriter::CopyReference(const Block &b, int32_t dx, int32_t dy) {
  if (!plane_.reference || dx < -kMaxOffset || dx > kMaxOffset || dy < -kMaxOffset || dy > kMaxOffset) return false;
  // Signed 64-bit sums let a position left of or above the plane show as negative: x = 0 with dx =
  // -3 gives -3, not a large unsigned number.
  const int64_t x = int64_t{b.x} + dx, y = int64_t{b.y} + dy;
  if (x < 0 || y < 0 || x + kBlockSize > plane_.width || y + kBlockSize > plane_.height) return false;
  const uint8_t *from = plane_.reference + static_cast<size_t>(y) * plane_.width + static_cast<size_t>(x);
  uint8_t *to = Reconstructed(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(to + r * plane_.width, from + r * plane_.width, kBlockSize);
  return true;
}

bool PlaneWriter::CollectSkip(const Block &b) {
  // The type goes in before the copy is known to work; a failed copy makes Write give up the whole
  // plane, so the stray entry is never put out.
  PushType(BlockType::kSkip);
  return CopyReference(b, 0, 0);
}

bool PlaneWriter::CollectMotion(const Block &b) {
  PushType(BlockType::kMotion);
  bundles_.Push(Bundle::kXOffsets, b.record.dx);
  bundles_.Push(Bundle::kYOffsets, b.record.dy);
  return CopyReference(b, b.record.dx, b.record.dy);
}

bool PlaneWriter::CollectFill(const Block &b) {
  PushType(BlockType::kFill);
  const auto colour = static_cast<uint8_t>(b.record.parameter);
  bundles_.Push(Bundle::kColours, colour);
  uint8_t *to = Reconstructed(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) std::memset(to + r * plane_.width, colour, kBlockSize);
  return true;
}

// Parameter: lower colour + 256 x upper colour; each pixel takes the nearer colour, the
// upper one on ties.
bool PlaneWriter::CollectPattern(const Block &b) {
  PushType(BlockType::kPattern);
  const auto lower = static_cast<uint8_t>(b.record.parameter & 0xFF);
  const auto upper = static_cast<uint8_t>(b.record.parameter >> 8);
  bundles_.Push(Bundle::kColours, lower);
  bundles_.Push(Bundle::kColours, upper);
  const uint8_t *from = Source(b);
  uint8_t *to = Reconstructed(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) {
    // One byte per row, column c in bit c. With parameter 0x6428 the colours are 40 and 100; a
    // sample of 75 in column 3 is 25 from the upper and 35 from the lower, so bit 3 is set and 100
    // is reconstructed.
    uint32_t bits = 0;
    for (uint32_t c = 0; c < kBlockSize; ++c) {
      const int32_t s = from[r * plane_.width + c];
      const bool up = std::abs(s - upper) <= std::abs(s - lower);
      bits |= uint32_t{up} << c;
      to[r * plane_.width + c] = up ? upper : lower;
    }
    bundles_.Push(Bundle::kPatterns, static_cast<int32_t>(bits));
  }
  return true;
}

bool PlaneWriter::CollectRaw(const Block &b) {
  PushType(BlockType::kRaw);
  const uint8_t *from = Source(b);
  uint8_t *to = Reconstructed(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) {
    const uint8_t *row = from + r * plane_.width;
    // Raw pixels share the colour bundle with fills, patterns and runs, so they have to be pushed
    // in exactly this row order.
    for (uint32_t c = 0; c < kBlockSize; ++c) bundles_.Push(Bundle::kColours, row[c]);
    std::memcpy(to + r * plane_.width, row, kBlockSize);
  }
  return true;
}

// Same limits as CopyReference, but the block is packed into rows of kBlockSize bytes for the
// coder instead of going to the reconstruction.
bool PlaneWriter::Prediction(const Block &b, int32_t dx, int32_t dy, Pixels &out) const {
  if (!plane_.reference || dx < -kMaxOffset || dx > kMaxOffset || dy < -kMaxOffset || dy > kMaxOffset) return false;
  const int64_t x = int64_t{b.x} + dx, y = int64_t{b.y} + dy;
  if (x < 0 || y < 0 || x + kBlockSize > plane_.width || y + kBlockSize > plane_.height) return false;
  const uint8_t *from = plane_.reference + static_cast<size_t>(y) * plane_.width + static_cast<size_t>(x);
  for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(out.data() + r * kBlockSize, from + r * plane_.width, kBlockSize);
  return true;
}

bool PlaneWriter::CollectCoded(const Block &b) {
  const auto type = static_cast<BlockType>(b.record.type);
  BlockInputs in;
  const uint8_t *from = Source(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(in.source.data() + r * kBlockSize, from + r * plane_.width, kBlockSize);
  // Only these two types code a difference from the reference; run and intra blocks need no
  // reference plane.
  if (type == BlockType::kInter || type == BlockType::kResidue) {
    in.dx = b.record.dx, in.dy = b.record.dy;
    if (!Prediction(b, in.dx, in.dy, in.prediction)) return false;
  }
  PushType(type);
  CodeBlock(type, b.record.parameter, in, code_);
  Emit(b, code_, false);
  return true;
}

bool PlaneWriter::CollectScaled(const Block &b, const BlockRecord &right) {
  PushType(BlockType::kScaled);
  // The row loop meets an area twice. Its even row has already pushed the sub-block and
  // reconstructed all 16 lines, so nothing else is due here.
  if ((b.y / kBlockSize) % 2) return true;  // the odd row repeats the type only
  // An area needs two block rows: at height 24, one starting at y = 16 would end at 32 and is
  // refused.
  if (b.y + 2 * kBlockSize > plane_.height) return false;
  const auto sub = static_cast<BlockType>(right.type);
  bundles_.Push(Bundle::kSubBlockTypes, static_cast<int32_t>(sub));
  BlockInputs in;
  HalfResolution({plane_.source, static_cast<int32_t>(plane_.width), plane_.width, plane_.height}, b.x, b.y, in.source);
  switch (sub) {
    case BlockType::kRun:
    case BlockType::kIntra:
    case BlockType::kFill:
    case BlockType::kPattern:
    case BlockType::kRaw:
      // The sub-block's type comes from the right record, its parameter from the left one.
      CodeBlock(sub, b.record.parameter, in, code_);
      Emit(b, code_, true);
      return true;
    default:
      return false;  // a sub-block type that decodes nothing is never chosen
  }
}

// Distributes a finished BlockCode over bundles and side bits, then copies its pixels to the
// reconstruction. The block type is not pushed here, so the caller must have done that.
void PlaneWriter::Emit(const Block &b, const BlockCode &code, bool doubled) {
  switch (code.type) {
    case BlockType::kFill:
    case BlockType::kRaw:
      for (uint32_t i = 0; i < code.colour_count; ++i) bundles_.Push(Bundle::kColours, code.colours[i]);
      break;
    case BlockType::kPattern:
      bundles_.Push(Bundle::kColours, code.colours[0]);
      bundles_.Push(Bundle::kColours, code.colours[1]);
      for (uint8_t row : code.pattern_rows) bundles_.Push(Bundle::kPatterns, row);
      break;
    case BlockType::kRun: {
      side_bits_.Put(code.scan_pattern, kPatternNumberBits);
      uint32_t colour = 0;
      for (uint32_t i = 0; i < code.runs.count; ++i) {
        const RunPiece &p = code.runs.pieces[i];
        // A single pixel left at the last scan position is written as its colour alone, with
        // neither a length nor a flag.
        if (p.start == 63 && p.length == 1 && i + 1 == code.runs.count && p.single) {
          bundles_.Push(Bundle::kColours, code.colours[colour++]);  // the closing colour
          break;
        }
        // Lengths are stored less one. A piece of 5 pushes 4, then either flag 1 and one colour
        // for all five pixels, or flag 0 and five colours.
        bundles_.Push(Bundle::kRuns, p.length - 1);
        side_bits_.PutBit(p.single);
        for (uint32_t k = 0; k < (p.single ? 1u : p.length); ++k) bundles_.Push(Bundle::kColours, code.colours[colour++]);
      }
      break;
    }
    case BlockType::kIntra:
    case BlockType::kInter: {
      if (code.type == BlockType::kInter) {
        bundles_.Push(Bundle::kXOffsets, code.dx);
        bundles_.Push(Bundle::kYOffsets, code.dy);
        // The first coefficient travels in a bundle, separate for inter and intra blocks;
        // WriteCoefficients puts its bits into the side stream.
        bundles_.Push(Bundle::kInterDc, code.coefficients[0]);
      } else {
        bundles_.Push(Bundle::kIntraDc, code.coefficients[0]);
      }
      // Scratch space reused from block to block; without clearing, the previous block's bits
      // would be appended again.
      coefficient_bits_.Clear();
      Coefficients coded;
      WriteCoefficients(coefficient_bits_, code.coefficients, code.quantiser, coded);
      side_bits_.Append(coefficient_bits_.bytes().data(), coefficient_bits_.bit_count());
      break;
    }
    case BlockType::kResidue: {
      bundles_.Push(Bundle::kXOffsets, code.dx);
      bundles_.Push(Bundle::kYOffsets, code.dy);
      coefficient_bits_.Clear();
      std::array<int32_t, 64> coded;
      WriteResidue(coefficient_bits_, code.residue, code.residue_uses, coded);
      side_bits_.Append(coefficient_bits_.bytes().data(), coefficient_bits_.bit_count());
      break;
    }
    default:
      break;
  }
  uint8_t *to = Reconstructed(b);
  if (!doubled) {
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(to + r * plane_.width, code.pixels.data() + r * kBlockSize, kBlockSize);
    return;
  }
  // Each sub-block pixel fills a 2x2 square: r = 5, c = 9 reads index 2 * 8 + 4 = 20. This also
  // covers the block to the right and the block row below.
  for (uint32_t r = 0; r < 2 * kBlockSize; ++r)
    for (uint32_t c = 0; c < 2 * kBlockSize; ++c) to[r * plane_.width + c] = code.pixels[(r / 2) * kBlockSize + c / 2];
}

}  // namespace zelm::encoder
