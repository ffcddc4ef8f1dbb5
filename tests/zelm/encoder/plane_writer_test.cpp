// The plane writer against the reader: what it reconstructs is what the reader decodes,
// raw planes come back bit-exact, and its code-tree choices read back as written.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zelm/decoder/plane_decoder.h"
#include "zelm/encoder/plane_writer.h"
#include "zelm/encoder/tree_choice.h"
#include "zelm/format/bit_reader.h"

namespace zelm::encoder {
namespace {

// The tests code planes of seeded noise with a PlaneWriter into a BitSink, turn the sink's 32-bit
// words into little-endian bytes here, and pass those to the reader's plane decoder. Decoded
// pixels have to equal the reconstruction the writer filled in, and the bytes the decoder reports
// as used have to equal the packet's size. The tree-choice test takes the same path with a
// BitReader in place of the plane decoder, and also checks the price the chooser reported.
std::vector<uint8_t> Bytes(const BitSink &sink) {
  std::vector<uint8_t> out(sink.words().size() * 4);
  for (size_t i = 0; i < sink.words().size(); ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(sink.words()[i] >> (8 * k));
  return out;
}

// Decodes `packet` over a copy of `previous`, as the reader does.
std::vector<uint8_t> Decode(const std::vector<uint8_t> &packet, const std::vector<uint8_t> &previous, uint32_t w,
                            uint32_t h, bool *complete, uint64_t *word_bytes) {
  // The 0xEE fill makes a pixel the decoder leaves unwritten show up as a difference; zeros could
  // match by luck.
  std::vector<uint8_t> current(w * h, 0xEE);
  // Elements of uint64_t give the bundle storage 8-byte alignment. The division rounds down, so
  // the extra two words cover the remainder. The vector has to outlive the decode, since Attach
  // gets a bare pointer into it.
  std::vector<uint64_t> memory(decoder::PlaneBundles::BytesFor(w / 8) / 8 + 2, 0);
  decoder::PlaneBundles bundles;
  bundles.Attach(reinterpret_cast<uint8_t *>(memory.data()), w / 8);
  // The stride equals the width, so rows are packed with no gap between them.
  const decoder::PlaneTarget t{current.data(), previous.data(), static_cast<int32_t>(w), w, h};
  const decoder::PlaneResult r = decoder::DecodePlane(packet, t, bundles, false);
  *complete = r.complete;
  *word_bytes = r.word_bytes;
  return current;
}

// A fixed seed gives the same bytes on each run. Values lie in 0..levels-1: 3 levels give 0, 1 and
// 2, and 1 level gives a plane of zeros.
std::vector<uint8_t> Noise(uint32_t n, uint32_t seed, uint32_t levels = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &p : v) p = static_cast<uint8_t>(rng() % levels);
  return v;
}

// Both sizes have to be multiples of 8, because the record count is taken as (w / 8) * (h / 8)
// without rounding up.
struct Case {
  uint32_t w, h, levels;
};

TEST(PlaneWriter, RawPlanesRoundTripBitExact) {
  // Small, wide (chunks close at row ends once they hold 512 values), tall, and planes of
  // few colours (skewed counts choose other code trees).
  for (const Case c : {Case{8, 8, 256}, Case{40, 24, 256}, Case{648, 16, 256}, Case{16, 400, 256},
                       Case{64, 64, 3}, Case{24, 8, 1}}) {
    // The seed mixes width and height, so each size gets its own content: 40x24 uses 40 * 131 + 24
    // = 5264.
    const auto source = Noise(c.w * c.h, c.w * 131 + c.h, c.levels);
    std::vector<uint8_t> reconstruction(source.size(), 0);
    // One record per 8x8 block, 81 * 2 = 162 for 648x16. They keep their default values, so the
    // exact comparisons below also rely on a default record being coded without loss.
    std::vector<BlockRecord> blocks((c.w / 8) * (c.h / 8));
    PlaneWriter writer;
    BitSink out;
    ASSERT_TRUE(writer.Write({source.data(), nullptr, reconstruction.data(), c.w, c.h}, blocks, out));
    const auto packet = Bytes(out);
    bool complete = false;
    uint64_t used = 0;
    const auto decoded = Decode(packet, std::vector<uint8_t>(source.size()), c.w, c.h, &complete, &used);
    EXPECT_TRUE(complete) << c.w << "x" << c.h;
    EXPECT_EQ(used, packet.size()) << c.w << "x" << c.h;
    EXPECT_EQ(decoded, source) << c.w << "x" << c.h;
    EXPECT_EQ(reconstruction, source) << c.w << "x" << c.h;
  }
}

TEST(PlaneWriter, EveryTypeItCodesReconstructsAsTheReaderDecodes) {
  const uint32_t w = 64, h = 48;
  const auto source = Noise(w * h, 7, 200);
  const auto reference = Noise(w * h, 8);
  std::vector<uint8_t> reconstruction(w * h, 0);
  std::vector<BlockRecord> blocks((w / 8) * (h / 8));
  std::mt19937 rng(3);
  // With 8 blocks to a row, record 13 is column 5 of row 1, so x = 40 and y = 8. The 48 records
  // split into four stretches of 11 and a last one of 4, so each of the five cases occurs and
  // stretches run across row ends.
  for (size_t i = 0; i < blocks.size(); ++i) {
    BlockRecord &b = blocks[i];
    const uint32_t x = static_cast<uint32_t>(i % (w / 8)) * 8, y = static_cast<uint32_t>(i / (w / 8)) * 8;
    // Long stretches of one type exercise the repeat symbols of the block types.
    switch ((i / 11) % 5) {
      case 0: b.type = static_cast<uint8_t>(BlockType::kSkip); break;
      case 1:
        b.type = static_cast<uint8_t>(BlockType::kMotion);
        // The vector is drawn from -15..15 and clamped so that the copied block stays inside the
        // reference: at x = 0 it can't go left, at x = 56 it can't go right. The casts to int come
        // before the negation, as negating an unsigned x would wrap.
        b.dx = static_cast<int8_t>(std::clamp<int>(static_cast<int>(rng() % 31) - 15, -static_cast<int>(x), static_cast<int>(w - 8 - x)));
        b.dy = static_cast<int8_t>(std::clamp<int>(static_cast<int>(rng() % 31) - 15, -static_cast<int>(y), static_cast<int>(h - 8 - y)));
        break;
      case 2: b.type = static_cast<uint8_t>(BlockType::kFill), b.parameter = static_cast<uint16_t>(rng() % 256); break;
      // The parameter carries two bytes, 40 in the low one and 160 in the high one.
      case 3: b.type = static_cast<uint8_t>(BlockType::kPattern), b.parameter = static_cast<uint16_t>(40 + 256 * 160); break;
      default: b.type = static_cast<uint8_t>(BlockType::kRaw); break;
    }
  }
  PlaneWriter writer;
  BitSink out;
  ASSERT_TRUE(writer.Write({source.data(), reference.data(), reconstruction.data(), w, h}, blocks, out));
  bool complete = false;
  uint64_t used = 0;
  const auto packet = Bytes(out);
  const auto decoded = Decode(packet, reference, w, h, &complete, &used);
  EXPECT_TRUE(complete);
  EXPECT_EQ(used, packet.size());
  // The comparison is with the reconstruction and not the source, because skipped, moved and
  // filled blocks don't reproduce the noise.
  EXPECT_EQ(decoded, reconstruction);
}

TEST(PlaneWriter, CopyingTypesNeedAReference) {
  const uint32_t w = 8, h = 8;
  std::vector<uint8_t> source(64, 1), reconstruction(64);
  std::vector<BlockRecord> blocks(1);
  blocks[0].type = static_cast<uint8_t>(BlockType::kSkip);
  PlaneWriter writer;
  BitSink out;
  // The null pointer is the missing reference; a skipped block has nothing to copy from, so Write
  // has to report failure.
  EXPECT_FALSE(writer.Write({source.data(), nullptr, reconstruction.data(), w, h}, blocks, out));
}

TEST(TreeChoice, ChoicesReadBackAsWritten) {
  const std::vector<SymbolCounts> cases{
      {},                                                             // nothing sent
      {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},               // flat: tree 0
      {0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},             // one symbol
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},        // rising
      {90, 3, 0, 70, 0, 2, 50, 0, 1, 0, 40, 0, 0, 9, 0, 30},          // scattered
  };
  for (const SymbolCounts &counts : cases) {
    const MapChoice choice = ChooseMap(counts);
    BitSink sink;
    WriteMapChoice(sink, choice);
    // The length is taken before padding, which would otherwise be counted as part of the
    // description.
    const uint64_t bits = sink.bit_count();
    sink.PadToWord();
    const auto bytes = Bytes(sink);
    BitReader in(bytes);
    const SymbolMap read = ReadSymbolMap(in);
    EXPECT_EQ(read.tree, choice.map.tree);
    // Tree 0 sends no value order, so there is nothing to compare for it.
    if (read.tree != 0) {
      EXPECT_EQ(read.values, choice.map.values);
    }
    // The price is what the description and the symbols really cost.
    uint64_t symbols = 0;
    for (uint32_t p = 0; p < kTreeSymbols; ++p)
      symbols += uint64_t{counts[choice.map.values[p]]} * kTreeCodes[choice.map.tree][p].length;
    if (choice.map.tree != 0) {
      // The price leaves out the tree number, which bits includes, so that field is subtracted
      // before the symbols' cost is added.
      EXPECT_EQ(choice.price_bits, bits - kTreeNumberBits + symbols);
    }
  }
  // The flat case has 16 * 5 = 80 symbols, 320 bits at 4 bits each. No prefix code averages less
  // on 16 equally frequent symbols, and another tree would add its description.
  EXPECT_EQ(ChooseMap(cases[1]).map.tree, 0) << "no tree beats 4 bits a symbol on flat counts";
  EXPECT_NE(ChooseMap(cases[2]).map.tree, 0);
  EXPECT_EQ(ChooseMap(cases[2]).map.values[0], 3) << "the only symbol takes the shortest code";
}

}  // namespace
}  // namespace zelm::encoder
