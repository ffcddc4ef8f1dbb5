#include "zelm/encoder/plane_writer.h"

#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "zelm/encoder/messages.h"

namespace zelm::encoder {
namespace {

constexpr int32_t kMaxOffset = 15;

}  // namespace

bool PlaneWriter::Write(const PlaneFrame &plane, std::span<const BlockRecord> blocks, BitSink &out) {
  plane_ = plane;
  const uint32_t columns = plane.width / kBlockSize, rows = plane.height / kBlockSize;
  if (blocks.size() < size_t{columns} * rows) return false;
  bundles_.Begin(plane.width, rows);
  side_bits_.Clear();
  row_side_end_.clear();
  row_side_end_.reserve(rows);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      const Block b{column * kBlockSize, row * kBlockSize, blocks[size_t{row} * columns + column]};
      if (!CollectBlock(b)) return false;
    }
    bundles_.EndRow();
    row_side_end_.push_back(side_bits_.bit_count());
  }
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
    case BlockType::kScaled:
    case BlockType::kRun:
    case BlockType::kResidue:
    case BlockType::kIntra:
    case BlockType::kInter:
      // Chosen only by the full analysis, which brings their collect functions.
      return false;
  }
  orv::platform::ShowMessageBox(kBoxUnknownBlockType, kBoxCaption, orv::platform::BoxIcon::kError);
  return true;  // the block is left out
}

bool PlaneWriter::CopyReference(const Block &b, int32_t dx, int32_t dy) {
  if (!plane_.reference || dx < -kMaxOffset || dx > kMaxOffset || dy < -kMaxOffset || dy > kMaxOffset) return false;
  const int64_t x = int64_t{b.x} + dx, y = int64_t{b.y} + dy;
  if (x < 0 || y < 0 || x + kBlockSize > plane_.width || y + kBlockSize > plane_.height) return false;
  const uint8_t *from = plane_.reference + static_cast<size_t>(y) * plane_.width + static_cast<size_t>(x);
  uint8_t *to = Reconstructed(b);
  for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(to + r * plane_.width, from + r * plane_.width, kBlockSize);
  return true;
}

bool PlaneWriter::CollectSkip(const Block &b) {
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
    for (uint32_t c = 0; c < kBlockSize; ++c) bundles_.Push(Bundle::kColours, row[c]);
    std::memcpy(to + r * plane_.width, row, kBlockSize);
  }
  return true;
}

}  // namespace zelm::encoder
