// Decoding one frame's video: runs of blocks from the type tree, block contents from
// the other trees, and upkeep of the changed-area map.
#include <cstring>

#include "vex/decoder/block_writers.h"
#include "vex/decoder/settings.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

// Decodes one video record into the target: each type value names a block kind and a run length,
// and the runs cover the frame's blocks in row order from the origin. DecodeVideo prepares the
// palette table and tree caches, then picks one of eight instantiations by pixel size, line
// doubling and SIMD, so the block loops carry no such tests. A decoder object serves a single
// frame, and all of its values come from one shared bit reader, so the order of reads is part of
// the format. When the bits run out, decoding stops and what was already drawn stays.
template <typename Px, bool kDoubled, bool kSimd>
class FrameDecoder {
 public:
  FrameDecoder(DecoderState &p)
      : t_(p.target),
        trees_(p.trees),
        marker_(p.trees.marker()),
        type_(p.trees.tree(Tree::kType)),
        color_(p.trees.tree(Tree::kColor)),
        mask_(p.trees.tree(Tree::kMask)),
        full_(p.trees.tree(Tree::kFull)),
        lines_{t_.row_step, t_.dup_step},
        table_(t_.pixels16.data()),
        map_(t_.map.data()),
        reader_(p.video, p.video_size) {}

  [[gnu::always_inline]] bool Run() {
    constexpr uint32_t kGroup = kBlocksPerMapGroup;
    const uint32_t total = t_.total_blocks();
    const uint32_t per_row = t_.blocks_per_row;
    const ptrdiff_t block_row_step = lines_.row_step * 4;
    // The loop does not write every group. With 40 blocks, a final skip run ending at 40 sets
    // groups 0 and 1 only, so group 2 gets its 0 here, as do groups never reached after an
    // overrun.
    std::memset(map_, 0, t_.map.size());
    uint32_t pos = 0;
    uint32_t bx = 0;
    uint8_t *row = t_.origin;
    uint32_t mark = 0;
    while (pos < total) {
      uint32_t tv = DecodeValue(type_, marker_, reader_);
      uint32_t run = kRunLengths[(tv >> 2) & 63];
      // Clipping to the blocks left keeps a damaged or overlong run inside the frame.
      if (run > total - pos) run = total - pos;
      uint32_t kind = tv & 3;
      uint32_t end = pos + run;
      if (kind == kKindSkip) {
        // Only groups that end inside the skip are settled. A skip over blocks 0 to 19 clears
        // group 0 and leaves mark at 16, because a later run may still draw in group 1.
        if (mark <= end) {
          for (uint32_t g = mark / kGroup; g < end / kGroup; ++g) map_[g] = 0;
          mark = end / kGroup * kGroup;
        }
        // A skip can span several block rows, so the row pointer moves by the quotient and bx
        // keeps the remainder.
        bx += run;
        if (bx >= per_row) {
          row += static_cast<ptrdiff_t>(bx / per_row) * block_row_step;
          bx %= per_row;
        }
      } else {
        if (mark <= end) {
          // Rounding up marks a group as changed even if one of its blocks is drawn. Mark then
          // lies past that group, so a following skip cannot clear it again.
          uint32_t last = (end + kGroup - 1) / kGroup;
          for (uint32_t g = mark / kGroup; g < last; ++g) map_[g] = 1;
          mark = last * kGroup;
        }
        DrawRun(kind, tv >> 8, run, bx, row, per_row, block_row_step);
      }
      pos = end;
      // Tested once per run, not per value; the run was clipped above, so its blocks stay within
      // the frame even when the bits ended midway.
      if (reader_.Overrun()) return false;
    }
    return true;
  }

 private:
  [[gnu::always_inline]] uint32_t Value(const DecodeTree &t) { return DecodeValue(t, marker_, reader_); }

  uint8_t *At(uint8_t *row, uint32_t bx) const {
    return row + static_cast<size_t>(bx) * 4 * sizeof(Px);
  }

  [[gnu::always_inline]] void DrawRun(uint32_t kind, uint32_t color, uint32_t run, uint32_t &bx, uint8_t *&row,
               uint32_t per_row, ptrdiff_t block_row_step) {
    FullMode mode = FullMode::kNormal;
    // The mode bits exist only in VXR4 files and are read once per run, before the first block: 1
    // is double, 01 is half, 00 is normal.
    if (kind == kKindFull && t_.vxr4) {
      if (reader_.Bit()) mode = FullMode::kDouble;
      else if (reader_.Bit()) mode = FullMode::kHalf;
    }
    while (run > 0) {
      // Draws at most up to the end of the block row, so a run longer than the row continues at
      // the start of the next.
      uint32_t n = per_row - bx < run ? per_row - bx : run;
      uint8_t *dst = At(row, bx);
      switch (kind) {
        case kKindTwoColor:
          for (uint32_t b = 0; b < n; ++b, dst += 4 * sizeof(Px)) {
            uint32_t pair = Value(color_);
            uint32_t mask = Value(mask_);
            TwoColorBlock<Px, kDoubled, kSimd>(lines_, dst, pair, mask, table_);
          }
          break;
        case kKindFull:
          for (uint32_t b = 0; b < n; ++b, dst += 4 * sizeof(Px)) FullBlock(mode, dst);
          break;
        default:
          SolidBlocks<Px, kDoubled, kSimd>(lines_, dst, n, color, table_);
          break;
      }
      run -= n;
      bx += n;
      if (bx == per_row) {
        bx = 0;
        row += block_row_step;
      }
    }
  }

  [[gnu::always_inline]] void FullBlock(FullMode mode, uint8_t *dst) {
    switch (mode) {
      case FullMode::kNormal:
        for (int r = 0; r < 4; ++r) {
          // The right pair comes first in the stream. Right 0x0403 and left 0x0201 combine to
          // 0x04030201.
          uint32_t right = Value(full_);
          uint32_t left = Value(full_);
          StoreRow<Px, kDoubled>(lines_, dst, r, left | right << 16, table_);
        }
        break;
      case FullMode::kDouble:
        for (int r = 0; r < 4; r += 2) {
          // One value covers two rows: each of its bytes is used for two neighbouring pixels.
          uint32_t v = Value(full_);
          uint32_t lo = v & 0xFF, hi = v >> 8;
          uint32_t w = Row8(lo, lo, hi, hi);
          StoreRow<Px, kDoubled>(lines_, dst, r, w, table_);
          StoreRow<Px, kDoubled>(lines_, dst, r + 1, w, table_);
        }
        break;
      case FullMode::kHalf:
        for (int r = 0; r < 4; r += 2) {
          uint32_t right = Value(full_);
          uint32_t left = Value(full_);
          uint32_t w = left | right << 16;
          StoreRow<Px, kDoubled>(lines_, dst, r, w, table_);
          StoreRow<Px, kDoubled>(lines_, dst, r + 1, w, table_);
        }
        break;
    }
  }

  const Target &t_;
  TreeSet &trees_;
  const uint32_t marker_;
  const DecodeTree &type_;
  const DecodeTree &color_;
  const DecodeTree &mask_;
  const DecodeTree &full_;
  const Lines<kDoubled> lines_;
  const uint16_t *table_;
  uint8_t *map_;
  BitReader reader_;
};

template <typename Px, bool kDoubled>
bool Decode(DecoderState &p, bool simd) {
  if (simd) return FrameDecoder<Px, kDoubled, true>(p).Run();
  return FrameDecoder<Px, kDoubled, false>(p).Run();
}

}  // namespace

bool DecodeVideo(DecoderState &p) {
  Target &t = p.target;
  // The 16-bit writers look colours up in this table, so it has to match the current palette
  // before any block is drawn.
  if (t.format != PixelFormat::kIndex8) RefreshPixels16(t, p.vex->Palette);
  p.trees.ResetCaches();
  bool simd = SimdEnabled();
  if (t.format == PixelFormat::kIndex8) {
    return t.doubled ? Decode<uint8_t, true>(p, simd) : Decode<uint8_t, false>(p, simd);
  }
  return t.doubled ? Decode<uint16_t, true>(p, simd) : Decode<uint16_t, false>(p, simd);
}

}  // namespace vexor
