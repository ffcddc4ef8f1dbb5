#include "plane_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "zelm/format/coefficients.h"

namespace zelm::testing {
namespace {

constexpr uint32_t Slot(MapSlot s) { return static_cast<uint32_t>(s); }

bool Uniform(const std::vector<int32_t> &v) {
  return std::all_of(v.begin(), v.end(), [&](int32_t x) { return x == v.front(); });
}

}  // namespace

PlaneWriter::PlaneWriter(uint32_t width, uint32_t height, PlaneWriterOptions options)
    : width_(width), options_(options), rows_(height / kBlockSize) {}

void PlaneWriter::BeginBlock(BlockType type) {
  if (!in_sub_block_) Push(Bundle::kBlockTypes, static_cast<int32_t>(type));
}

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
  sub_row_ = y_ / kBlockSize;
  EndBlock(2);
  in_sub_block_ = sub == BlockType::kRun || sub == BlockType::kIntra || sub == BlockType::kFill ||
                  sub == BlockType::kPattern || sub == BlockType::kRaw;
}

void PlaneWriter::ScaledAgain() {
  Push(Bundle::kBlockTypes, static_cast<int32_t>(BlockType::kScaled));
  EndBlock(2);
}

uint8_t PlaneWriter::ColourCode(uint8_t colour) const {
  if (!options_.sign_magnitude_colours) return colour;
  if (colour >= 128) return static_cast<uint8_t>(colour - 128);
  return static_cast<uint8_t>(0x80 | (128 - std::max<uint8_t>(colour, 1)));
}

void PlaneWriter::WriteColour(BitWriter &out, uint8_t colour) {
  const uint8_t code = ColourCode(colour);
  WriteSymbol(out, maps[Slot(MapSlot::kHighNibble0) + last_high_nibble_], code >> 4);
  WriteSymbol(out, maps[Slot(MapSlot::kColours)], code & 15);
  last_high_nibble_ = code >> 4;
}

void PlaneWriter::WriteChunk(BitWriter &out, Bundle b, const std::vector<int32_t> &values) {
  const auto n = static_cast<uint32_t>(values.size());
  assert(n < (1u << CountBits(b, width_)));
  out.Put(n, CountBits(b, width_));
  const bool fill = options_.fill_uniform_chunks && Uniform(values);
  auto magnitude_and_sign = [&](int32_t v, bool raw, const SymbolMap &map) {
    const auto m = static_cast<uint32_t>(std::abs(v));
    raw ? out.Put(m, kNibbleBits) : WriteSymbol(out, map, m);
    if (m) out.PutBit(v < 0);
  };
  switch (b) {
    case Bundle::kBlockTypes:
    case Bundle::kSubBlockTypes: {
      const SymbolMap &map = maps[Slot(b == Bundle::kBlockTypes ? MapSlot::kBlockTypes : MapSlot::kSubBlockTypes)];
      out.PutBit(fill);
      if (fill) {
        out.Put(static_cast<uint32_t>(values[0]), kNibbleBits);
        break;
      }
      int32_t previous = 0;
      for (uint32_t i = 0; i < n;) {
        uint32_t same = 0;
        while (i + same < n && values[i + same] == previous) ++same;
        if (options_.type_repeats && same >= kRepeatCounts[0]) {
          uint32_t r = kRepeatCounts.size();
          while (kRepeatCounts[r - 1] > same) --r;
          WriteSymbol(out, map, kFirstRepeatSymbol + r - 1);
          i += kRepeatCounts[r - 1];
          continue;
        }
        assert(values[i] < static_cast<int32_t>(kFirstRepeatSymbol));
        WriteSymbol(out, map, static_cast<uint32_t>(values[i]));
        previous = values[i++];
      }
      break;
    }
    case Bundle::kColours:
      out.PutBit(fill);
      for (uint32_t i = 0; i < (fill ? 1 : n); ++i) WriteColour(out, static_cast<uint8_t>(values[i]));
      break;
    case Bundle::kPatterns:
      for (int32_t v : values) {
        WriteSymbol(out, maps[Slot(MapSlot::kPatterns)], v & 15);
        WriteSymbol(out, maps[Slot(MapSlot::kPatterns)], (v >> 4) & 15);
      }
      break;
    case Bundle::kXOffsets:
    case Bundle::kYOffsets: {
      const SymbolMap &map = maps[Slot(b == Bundle::kXOffsets ? MapSlot::kXOffsets : MapSlot::kYOffsets)];
      out.PutBit(fill);
      for (uint32_t i = 0; i < (fill ? 1 : n); ++i) magnitude_and_sign(values[i], fill, map);
      break;
    }
    case Bundle::kIntraDc:
    case Bundle::kInterDc: {
      if (b == Bundle::kIntraDc) {
        out.Put(static_cast<uint32_t>(values[0]), kIntraDcBits);
      } else {
        out.Put(static_cast<uint32_t>(std::abs(values[0])), kInterDcBits);
        if (values[0]) out.PutBit(values[0] < 0);
      }
      int32_t previous = values[0];
      for (uint32_t i = 1; i < n; i += kDcGroupSize) {
        const uint32_t group = std::min(kDcGroupSize, n - i);
        uint32_t width = 0;
        int32_t p = previous;
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(values[i + g] - p);
          width = std::max(width, static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(d)))));
          p = values[i + g];
        }
        assert(width <= 15);
        out.Put(width, kDcDeltaWidthBits);
        for (uint32_t g = 0; g < group; ++g) {
          const auto d = static_cast<int16_t>(values[i + g] - previous);
          if (width) {
            out.Put(static_cast<uint32_t>(std::abs(d)), width);
            if (d) out.PutBit(d < 0);
          }
          previous = values[i + g];
        }
      }
      break;
    }
    case Bundle::kRuns:
      out.PutBit(fill);
      if (fill) {
        out.Put(static_cast<uint32_t>(values[0]), kNibbleBits);
      } else {
        for (int32_t v : values) WriteSymbol(out, maps[Slot(MapSlot::kRuns)], static_cast<uint32_t>(v));
      }
      break;
  }
}

std::vector<uint8_t> PlaneWriter::Finish() {
  BitWriter out;
  for (const SymbolMap &map : maps) WriteSymbolMap(out, map);
  last_high_nibble_ = 0;
  std::array<size_t, kBundleCount> size{}, consumed{};
  std::array<bool, kBundleCount> finished{};
  for (size_t r = 0; r < rows_.size(); ++r) {
    for (uint32_t b = 0; b < kBundleCount; ++b) {
      if (finished[b] || consumed[b] < size[b]) continue;
      // The chunk holds the values of the next row that uses the bundle.
      size_t s = r;
      while (s < rows_.size() && rows_[s].values[b].empty()) ++s;
      if (s == rows_.size()) {
        out.Put(0, CountBits(static_cast<Bundle>(b), width_));
        finished[b] = true;
        continue;
      }
      WriteChunk(out, static_cast<Bundle>(b), rows_[s].values[b]);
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
