// The plane writer: turns the chosen coding of every 8x8 block of a plane into a plane
// packet and reconstructs the plane exactly as the reader will. Three passes:
//  1. collect: block by block, each chosen type appends its values to the bundles and
//     its own bits (run flags, coefficients, residues) to the side stream, and writes
//     its reconstruction; bundles are cut into chunks at row ends;
//  2. choose the code tree and symbol map of every bundle and write the plane header;
//  3. emit row by row: the chunks the reader takes at the row's start, then the row's
//     side-stream bits; pad to a whole word.
// Each block type has its own small collect function; the switch in CollectBlock is the
// one place that knows them all.
#pragma once

#include <cstdint>
#include <span>

#include "zelm/encoder/bit_sink.h"
#include "zelm/encoder/block_coding.h"
#include "zelm/encoder/block_record.h"
#include "zelm/encoder/bundle_coder.h"
#include "zelm/encoder/orv_allocator.h"
#include "zelm/format/bit_writer.h"

namespace zelm::encoder {

// One plane of a frame, padded to whole blocks; rows are `width` bytes apart.
struct PlaneFrame {
  const uint8_t *source = nullptr;     // what the blocks code
  const uint8_t *reference = nullptr;  // the reader's previous frame (null in key frames)
  uint8_t *reconstruction = nullptr;   // receives what the reader will decode
  uint32_t width = 0, height = 0;
};

class PlaneWriter {
 public:
  // Writes the packet of `blocks` (raster order, one per 8x8 block) into `out`, which
  // is cleared first, and fills the reconstruction. False when the plane cannot be
  // coded (a chunk too long for its count field, a block that needs the reference in
  // a key frame, memory).
  bool Write(const PlaneFrame &plane, std::span<const BlockRecord> blocks, BitSink &out);
  // The bundles of the plane last written.
  const BundleCoder &bundles() const { return bundles_; }

 private:
  struct Block {
    uint32_t x, y;  // top-left pixel
    const BlockRecord &record;
  };
  bool CollectBlock(const Block &b);
  bool CollectSkip(const Block &b);
  bool CollectMotion(const Block &b);
  bool CollectFill(const Block &b);
  bool CollectPattern(const Block &b);
  bool CollectRaw(const Block &b);
  // Run, intra, inter and residue blocks, rebuilt from their parameters.
  bool CollectCoded(const Block &b);
  // The top-left block of a scaled area in an even row: the sub-block type and the
  // half-resolution block, doubled; in an odd row only the type.
  bool CollectScaled(const Block &b, const BlockRecord &right);
  // The values and bits of a coding; its pixels go to the reconstruction, doubled both
  // ways when `doubled`.
  void Emit(const Block &b, const BlockCode &code, bool doubled);
  // The reference block at the record's offsets, false when it leaves the plane.
  bool Prediction(const Block &b, int32_t dx, int32_t dy, Pixels &out) const;

  void PushType(BlockType type) { bundles_.Push(Bundle::kBlockTypes, static_cast<int32_t>(type)); }
  // Copies the reference block at (x + dx, y + dy) into the reconstruction at (x, y).
  bool CopyReference(const Block &b, int32_t dx, int32_t dy);
  uint8_t *Reconstructed(const Block &b) const { return plane_.reconstruction + b.y * plane_.width + b.x; }
  const uint8_t *Source(const Block &b) const { return plane_.source + b.y * plane_.width + b.x; }

  PlaneFrame plane_;
  BundleCoder bundles_;
  BitSink side_bits_;
  zelm::BitWriter coefficient_bits_;  // one block's coefficients or residue
  BlockCode code_;
  OrvVector<uint64_t> row_side_end_;
};

}  // namespace zelm::encoder
