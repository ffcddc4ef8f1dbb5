// The block-row loop and the ten block types.
#include "zelm/decoder/plane_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

#include "zelm/format/coefficients.h"
#include "zelm/format/dequant_tables.h"
#include "zelm/format/scan_tables.h"

namespace zelm::decoder {
namespace {

constexpr uint32_t kMaxRunStart = kBlockPixels - 1;
constexpr int32_t kScaledBlockSize = 16;
constexpr uint64_t kEveryByte = 0x0101010101010101;

// Pattern byte -> the row's eight bytes, 0xFF where the pixel takes the second colour
// (bit c: pixel c), as one word laid out in memory order.
constexpr std::array<uint64_t, 256> kPatternRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (uint32_t bits = 0; bits < 256; ++bits) {
    std::array<uint8_t, kBlockSize> row{};
    for (uint32_t c = 0; c < kBlockSize; ++c) row[c] = bits >> c & 1 ? 0xFF : 0;
    masks[bits] = std::bit_cast<uint64_t>(row);
  }
  return masks;
}();

std::atomic<bool> g_use_simd{true};

TransformStores TransformPath() {
  return g_use_simd.load(std::memory_order_relaxed) ? BestTransformStores() : TransformStores{TransformPut, TransformAdd};
}

// Eight pixels, each written twice: dst[c] = src[c / 2] for c < 16. Four pixels at a
// time spread over a word, (t | t << 16) and (t | t << 8) opening a byte between
// neighbours, then each byte copied into the gap.
inline void DoubleRow(const uint8_t *src, uint8_t *dst) {
  if constexpr (std::endian::native == std::endian::little) {
    auto spread = [](uint32_t four) {
      uint64_t t = four;
      t = (t | t << 16) & 0x0000FFFF0000FFFF;
      t = (t | t << 8) & 0x00FF00FF00FF00FF;
      return t | t << 8;
    };
    uint32_t low, high;
    std::memcpy(&low, src, 4);
    std::memcpy(&high, src + 4, 4);
    const uint64_t first = spread(low), second = spread(high);
    std::memcpy(dst, &first, 8);
    std::memcpy(dst + 8, &second, 8);
  } else {
    for (uint32_t c = 0; c < 2 * kBlockSize; ++c) dst[c] = src[c / 2];
  }
}

class PlaneDecoder {
 public:
  PlaneDecoder(BitReader &in, const PlaneTarget &t, PlaneBundles &b)
      : in_(in), t_(t), b_(b), transform_(TransformPath()) {}

  // One block row at y; false when the row was malformed.
  bool Row(uint32_t y) {
    const bool even_row = (y / kBlockSize) % 2 == 0;
    for (uint32_t x = 0; x < t_.width;) {
      const auto type = static_cast<BlockType>(b_.block_types.Take());
      if (type == BlockType::kScaled) {
        if (even_row) Scaled(x, y);
        x += kScaledBlockSize;
        continue;
      }
      Block(type, x, y, Pixel(x, y), t_.pitch);
      x += kBlockSize;
    }
    return b_.RowWithinChunks() && !in_.Overrun();
  }

 private:
  uint8_t *Pixel(uint32_t x, uint32_t y) const { return t_.current + static_cast<ptrdiff_t>(y) * t_.pitch + x; }

  // An ordinary block (or a scaled block's 8x8 source when dst is a scratch block).
  void Block(BlockType type, uint32_t x, uint32_t y, uint8_t *dst, int32_t pitch) {
    switch (type) {
      case BlockType::kSkip: Copy(x, y, 0, 0); break;
      case BlockType::kMotion: Motion(x, y); break;
      case BlockType::kRun: Run(dst, pitch); break;
      case BlockType::kResidue: Residue(x, y); break;
      case BlockType::kIntra: Intra(dst, pitch); break;
      case BlockType::kFill: Fill(dst, pitch); break;
      case BlockType::kInter: Inter(x, y); break;
      case BlockType::kPattern: Pattern(dst, pitch); break;
      case BlockType::kRaw: Raw(dst, pitch); break;
      default: break;  // unused types leave the block as it is
    }
  }

  // Copies the previous frame's block at (x + dx, y + dy), kept inside the plane.
  void Copy(uint32_t x, uint32_t y, int32_t dx, int32_t dy) {
    const int32_t sx = std::clamp(static_cast<int32_t>(x) + dx, 0, static_cast<int32_t>(t_.width - kBlockSize));
    const int32_t sy = std::clamp(static_cast<int32_t>(y) + dy, 0, static_cast<int32_t>(t_.height - kBlockSize));
    const uint8_t *src = t_.previous + static_cast<ptrdiff_t>(sy) * t_.pitch + sx;
    uint8_t *dst = Pixel(x, y);
    if (src == dst) return;
    if (t_.previous != t_.current) {
      for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(dst + r * t_.pitch, src + r * t_.pitch, kBlockSize);
      return;
    }
    // Through a scratch block: with one set of planes source and target may overlap.
    uint8_t scratch[kBlockPixels];
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(scratch + r * kBlockSize, src + r * t_.pitch, kBlockSize);
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(dst + r * t_.pitch, scratch + r * kBlockSize, kBlockSize);
  }

  void Motion(uint32_t x, uint32_t y) {
    const int32_t dx = b_.x_offsets.Take();
    const int32_t dy = b_.y_offsets.Take();
    Copy(x, y, dx, dy);
  }

  // The blocks below read their bundles through local pointers and store the positions
  // once: the byte stores into the plane may alias anything, so values taken one by one
  // would each reload and store the bundle's position.
  // The pixels go to a block in natural order first: one indexed store each, then
  // eight row copies.
  void Run(uint8_t *dst, int32_t pitch) {
    const auto &order = kScanPatterns[in_.Bits(kPatternNumberBits)];
    uint8_t block[kBlockPixels];
    const uint8_t *runs = b_.runs.data + b_.runs.pos;
    const uint8_t *colours = b_.colours.data + b_.colours.pos;
    const uint8_t *const runs_start = runs;
    const uint8_t *const colours_start = colours;
    uint32_t i = 0;
    while (i < kMaxRunStart) {
      const uint32_t run = std::min<uint32_t>(*runs++ + 1u, kBlockPixels - i);
      if (in_.Bit()) {
        const uint8_t c = *colours++;
        for (uint32_t k = 0; k < run; ++k) block[order[i + k]] = c;
      } else {
        for (uint32_t k = 0; k < run; ++k) block[order[i + k]] = colours[k];
        colours += run;
      }
      i += run;
    }
    if (i == kMaxRunStart) block[order[i]] = *colours++;
    b_.runs.pos += static_cast<uint32_t>(runs - runs_start);
    b_.colours.pos += static_cast<uint32_t>(colours - colours_start);
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(dst + r * pitch, block + r * kBlockSize, kBlockSize);
  }

  void Residue(uint32_t x, uint32_t y) {
    Motion(x, y);
    std::array<int32_t, 64> residue;
    ReadResidue(in_, residue);
    uint8_t *dst = Pixel(x, y);
    for (uint32_t r = 0; r < kBlockSize; ++r)
      for (uint32_t c = 0; c < kBlockSize; ++c)
        dst[r * t_.pitch + c] = static_cast<uint8_t>(dst[r * t_.pitch + c] + residue[r * kBlockSize + c]);
  }

  void Intra(uint8_t *dst, int32_t pitch) {
    Coefficients coef;
    coef[0] = b_.intra_dc.Take();
    const uint32_t q = ReadCoefficients(in_, coef);
    transform_.put(coef, kIntraDequant[q], dst, pitch);
  }

  void Inter(uint32_t x, uint32_t y) {
    Motion(x, y);
    Coefficients coef;
    coef[0] = b_.inter_dc.Take();
    const uint32_t q = ReadCoefficients(in_, coef);
    transform_.add(coef, kInterDequant[q], Pixel(x, y), t_.pitch);
  }

  void Fill(uint8_t *dst, int32_t pitch) {
    const uint8_t c = b_.colours.Take();
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memset(dst + r * pitch, c, kBlockSize);
  }

  void Pattern(uint8_t *dst, int32_t pitch) {
    const uint64_t c0 = b_.colours.Take() * kEveryByte;
    const uint64_t c1 = b_.colours.Take() * kEveryByte;
    const uint8_t *patterns = b_.patterns.data + b_.patterns.pos;
    b_.patterns.pos += kBlockSize;
    for (uint32_t r = 0; r < kBlockSize; ++r) {
      const uint64_t ones = kPatternRowMasks[patterns[r]];
      const uint64_t row = (c0 & ~ones) | (c1 & ones);
      std::memcpy(dst + r * pitch, &row, kBlockSize);
    }
  }

  void Raw(uint8_t *dst, int32_t pitch) {
    const uint8_t *colours = b_.colours.data + b_.colours.pos;
    b_.colours.pos += kBlockPixels;
    for (uint32_t r = 0; r < kBlockSize; ++r) std::memcpy(dst + r * pitch, colours + r * kBlockSize, kBlockSize);
  }

  // A sub-block decoded into scratch, each pixel written as a 2x2 square; the part of
  // the 16x16 area outside the plane is dropped.
  void Scaled(uint32_t x, uint32_t y) {
    const auto type = static_cast<BlockType>(b_.sub_block_types.Take());
    switch (type) {
      case BlockType::kRun: case BlockType::kIntra: case BlockType::kFill: case BlockType::kPattern:
      case BlockType::kRaw: break;
      default: return;  // other sub-types decode nothing
    }
    uint8_t scratch[kBlockPixels];
    Block(type, x, y, scratch, kBlockSize);
    const uint32_t rows = std::min<uint32_t>(kScaledBlockSize, t_.height - y);
    const uint32_t cols = std::min<uint32_t>(kScaledBlockSize, t_.width - x);
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t *dst = Pixel(x, y + r);
      const uint8_t *src = scratch + (r / 2) * kBlockSize;
      if (cols == kScaledBlockSize) {
        DoubleRow(src, dst);
      } else {
        for (uint32_t c = 0; c < cols; ++c) dst[c] = src[c / 2];
      }
    }
  }

  BitReader &in_;
  const PlaneTarget &t_;
  PlaneBundles &b_;
  const TransformStores transform_;
};

}  // namespace

void UseSimd(bool on) { g_use_simd.store(on); }

PlaneResult DecodePlane(std::span<const uint8_t> packet, const PlaneTarget &target, PlaneBundles &bundles,
                        bool sign_magnitude_colours) {
  BitReader in(packet);
  bool ok = bundles.StartPlane(in, target.width, sign_magnitude_colours);
  PlaneDecoder decoder(in, target, bundles);
  for (uint32_t y = 0; ok && y < target.height; y += kBlockSize) ok = bundles.Refill(in) && decoder.Row(y);
  // Zeros read past a short packet are not part of it.
  const uint64_t packet_words = (packet.size() + 3) / 4 * 4;
  return {std::min(in.ConsumedWordBytes(), packet_words), ok && !in.Overrun()};
}

}  // namespace zelm::decoder
