#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orvutil/output/tree_reader.h"
#include "orvutil.h"
#include "support/media.h"

namespace {

using orv::test::BigTree;
using orv::test::BitSource;
using orv::test::ByteTree;

struct HuffCloser {
  void operator()(Huff *h) const { HuffClose(h); }
};
using HuffPtr = std::unique_ptr<Huff, HuffCloser>;

using Frame = std::vector<uint32_t>;

// What one chunk's coding left behind.
struct Chunk {
  int32_t storage = 0;       // HuffStartEncode's result
  uint32_t data_bits = 0;    // the encoder's bit counter after the values
  uint32_t symbols = 0;      // the encoder's symbol counter
  uint64_t tree_start = 0;   // stream bit where the tree starts
  uint64_t data_start = 0;   // ... and where the values start
  uint64_t end = 0;
};

uint64_t BitsWritten(ORVFile *f) { return uint64_t{ORVFileGetPos(f)} * 8 + ORVFileBitPos(f); }

class HuffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = orv::test::TempDir() + "/codes.bin";
    file_ = ORVFileCreate(4096, path_.c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_) ORVFileClose(file_);
  }

  HuffPtr Open(bool byte_mode) {
    HuffPtr h(HuffOpen(byte_mode ? 1 : 0));
    EXPECT_NE(h, nullptr);
    HuffSetOutput(h.get(), file_);
    return h;
  }

  // Counts the frames, writes the tree and codes the frames again, each frame starting
  // with a cleared cache as a decoder's frames do (the first frame relies on
  // HuffInitStats and HuffStartEncode clearing it).
  Chunk Code(Huff *h, const std::vector<Frame> &frames) {
    HuffInitStats(h);
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i > 0) HuffInitLasts(h);
      for (uint32_t v : frames[i]) HuffAddStat(h, v);
    }
    Chunk c;
    c.tree_start = BitsWritten(file_);
    c.storage = HuffStartEncode(h);
    c.data_start = BitsWritten(file_);
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i > 0) HuffInitLasts(h);
      for (uint32_t v : frames[i]) HuffEncode(h, v);
    }
    c.data_bits = h->bits;
    c.symbols = h->symbols_coded;
    c.end = BitsWritten(file_);
    return c;
  }

  BitSource Written() {
    ORVFileClose(file_);
    file_ = nullptr;
    std::ifstream in(path_, std::ios::binary);
    return BitSource({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }

  std::string path_;
  ORVFile *file_ = nullptr;
};

size_t Total(const std::vector<Frame> &frames) {
  size_t n = 0;
  for (const Frame &f : frames) n += f.size();
  return n;
}

// Reads one 16-bit chunk back with the independent reader and checks every value, the
// storage estimate and the bit counter against what was really written.
BigTree ExpectWideChunk(BitSource &bits, const Chunk &c, const std::vector<Frame> &frames) {
  EXPECT_EQ(bits.position(), c.tree_start);
  BigTree tree = BigTree::Read(bits);
  EXPECT_TRUE(tree.present());
  EXPECT_EQ(bits.position(), c.data_start);
  if (c.storage != 20) {
    EXPECT_EQ(static_cast<size_t>(c.storage), tree.NodeStorage());
  }
  for (size_t fi = 0; fi < frames.size(); ++fi) {
    tree.ResetCache();
    for (size_t i = 0; i < frames[fi].size(); ++i) {
      const uint32_t got = tree.Decode(bits);
      if (got != frames[fi][i]) {
        ADD_FAILURE() << "frame " << fi << " value " << i << ": " << got << " for " << frames[fi][i];
        return tree;
      }
    }
  }
  EXPECT_EQ(bits.position() - c.data_start, c.data_bits);
  EXPECT_EQ(bits.position(), c.end);
  EXPECT_EQ(c.symbols, Total(frames));
  return tree;
}

ByteTree ExpectByteChunk(BitSource &bits, const Chunk &c, const Frame &values) {
  EXPECT_EQ(bits.position(), c.tree_start);
  EXPECT_EQ(bits.Bit(), 1u) << "present bit";
  ByteTree tree = ByteTree::Read(bits);
  EXPECT_EQ(bits.position(), c.data_start);
  if (c.storage != 20) {
    EXPECT_EQ(static_cast<size_t>(c.storage), 4 * (tree.nodes() + 3));
  }
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(tree.Decode(bits), values[i]) << i;
  EXPECT_EQ(bits.position() - c.data_start, c.data_bits);
  EXPECT_EQ(bits.position(), c.end);
  return tree;
}

// ---- Byte mode ----------------------------------------------------------------------

struct ByteCase {
  const char *name;
  Frame (*make)(std::mt19937 &);
};

const ByteCase kByteCases[] = {
    {"every byte value, uniform",
     [](std::mt19937 &r) {
       Frame f(5000);
       for (auto &v : f) v = r() & 0xFF;
       for (uint32_t v = 0; v < 256; ++v) f.push_back(v);
       return f;
     }},
    {"small deltas, geometric",
     [](std::mt19937 &r) {
       std::geometric_distribution<int> g(0.3);
       Frame f(4000);
       for (auto &v : f) v = static_cast<uint32_t>(std::min(g(r), 255)) * ((r() & 1) ? 1 : 255) & 0xFF;
       return f;
     }},
    {"two values",
     [](std::mt19937 &r) {
       Frame f(300);
       for (auto &v : f) v = (r() % 5) ? 0x80 : 0x7F;
       return f;
     }},
};

TEST_F(HuffTest, ByteCodesRoundTripAndReportTheirSize) {
  std::mt19937 rng(7);
  std::vector<Frame> inputs;
  std::vector<Chunk> chunks;
  HuffPtr h = Open(true);
  // One encoder for all chunks, as a sound writer uses it: nothing may leak between them.
  for (const ByteCase &c : kByteCases) {
    inputs.push_back(c.make(rng));
    chunks.push_back(Code(h.get(), {inputs.back()}));
  }
  BitSource bits = Written();
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(kByteCases[i].name);
    ExpectByteChunk(bits, chunks[i], inputs[i]);
  }
}

// ---- Degenerate trees ---------------------------------------------------------------

TEST_F(HuffTest, WithoutStatisticsOnlyAnAbsentBitIsWritten) {
  HuffPtr byte = Open(true);
  HuffPtr wide = Open(false);
  EXPECT_EQ(HuffStartEncode(byte.get()), 12);
  EXPECT_EQ(HuffStartEncode(wide.get()), 12);
  // Statistics cleared after a chunk count as none again.
  Code(wide.get(), {{5, 6, 7}});
  HuffInitStats(wide.get());
  uint64_t before = BitsWritten(file_);
  EXPECT_EQ(HuffStartEncode(wide.get()), 12);
  EXPECT_EQ(BitsWritten(file_), before + 1);

  BitSource bits = Written();
  EXPECT_EQ(bits.Bit(), 0u);
  EXPECT_FALSE(BigTree::Read(bits).present());
  BigTree skipped = BigTree::Read(bits);  // the chunk in between
  for (int i = 0; i < 3; ++i) skipped.Decode(bits);
  EXPECT_EQ(bits.position(), before);
  EXPECT_FALSE(BigTree::Read(bits).present());
}

TEST_F(HuffTest, SingleValueTreesHaveEmptyCodes) {
  HuffPtr byte = Open(true);
  const Frame bytes(50, 0xA5);
  Chunk b = Code(byte.get(), {bytes});
  EXPECT_EQ(b.storage, 20);
  // Present, leaf, value, closing bit; the values take no bits.
  EXPECT_EQ(b.data_start - b.tree_start, 11u);
  EXPECT_EQ(b.end, b.data_start);

  // 16-bit: equal values hit the cache 19 + 12 = 31 times (each frame starts with a
  // miss), too few for the escape to join.
  HuffPtr wide = Open(false);
  const std::vector<Frame> frames = {Frame(20, 0x1234), Frame(13, 0x1234)};
  Chunk w = Code(wide.get(), frames);
  EXPECT_EQ(w.storage, 20);
  EXPECT_EQ(w.end, w.data_start);

  BitSource bits = Written();
  ExpectByteChunk(bits, b, bytes);
  BigTree tree = ExpectWideChunk(bits, w, frames);
  EXPECT_EQ(tree.NodeStorage(), 16u);
}

// ---- 16-bit mode and the cache ---------------------------------------------------------

// Values with locality: often one of the last few, else from a spread-out alphabet.
std::vector<Frame> LocalFrames(std::mt19937 &r, size_t frames, size_t length) {
  std::vector<Frame> out;
  for (size_t f = 0; f < frames; ++f) {
    Frame frame;
    for (size_t i = 0; i < length; ++i) {
      uint32_t pick = r() % 10;
      if (pick < 5 && frame.size() > 3) {
        frame.push_back(frame[frame.size() - 1 - pick % 4]);
      } else {
        frame.push_back((r() % 400) * 163 & 0xFFFF);
      }
    }
    out.push_back(frame);
  }
  return out;
}

TEST_F(HuffTest, WideCodesRoundTripThroughTheCacheAcrossFrames) {
  std::mt19937 rng(11);
  HuffPtr h = Open(false);
  const auto first = LocalFrames(rng, 4, 3000);
  const auto second = LocalFrames(rng, 3, 500);
  Chunk a = Code(h.get(), first);
  Chunk b = Code(h.get(), second);
  ASSERT_GT(a.storage, 0);
  ASSERT_GT(b.storage, 0);

  BitSource bits = Written();
  BigTree tree = ExpectWideChunk(bits, a, first);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(tree.CacheLeaves(slot), 1) << slot;
  ExpectWideChunk(bits, b, second);
}

// A value coded often on its own (always after three others) that also hits slot 1
// once, after many slot 1 hits of two rare values: its own code is the shorter one.
Frame FrequentValueAlsoInCache() {
  const uint32_t p = 500;
  Frame f;
  for (uint32_t k = 0; k < 100; ++k) f.insert(f.end(), {p, 1000 + 3 * k, 1001 + 3 * k, 1002 + 3 * k});
  for (int i = 0; i < 40; ++i) f.insert(f.end(), {600, 601});
  f.insert(f.end(), {p, 700, p});
  return f;
}

TEST_F(HuffTest, CacheHitsTakeTheEscapeOnlyWhereItIsShorter) {
  std::mt19937 rng(5);
  const std::vector<std::vector<Frame>> chunks = {LocalFrames(rng, 2, 1500), {FrequentValueAlsoInCache()}};
  HuffPtr h = Open(false);
  for (const auto &frames : chunks) Code(h.get(), frames);

  BitSource bits = Written();
  int escaped = 0, priced_out = 0;
  for (const auto &frames : chunks) {
    BigTree tree = BigTree::Read(bits);
    for (const Frame &f : frames) {
      tree.ResetCache();
      for (uint32_t v : f) {
        const int own = tree.OwnLength(v);
        int expected = own;
        const auto &cache = tree.cache();
        const int slot = static_cast<int>(std::find(cache.begin(), cache.end(), v) - cache.begin());
        const int escape = slot < 3 ? tree.EscapeLength(slot) : -1;
        if (escape >= 0 && escape < own) {
          expected = escape;
          ++escaped;
        } else if (escape > own) {
          ++priced_out;
        }
        ASSERT_EQ(tree.Decode(bits), v);
        ASSERT_EQ(tree.last_length(), expected) << v;
      }
    }
  }
  EXPECT_GT(escaped, 0);
  EXPECT_GT(priced_out, 0);
}

// A frame that hits cache slot `slot` exactly `hits` times and nothing else.
Frame SlotHits(int slot, uint32_t hits) {
  const uint32_t cycle[] = {100, 200, 300};
  Frame f(cycle, cycle + slot + 1);
  for (uint32_t i = 0; i < hits; ++i) f.push_back(cycle[i % (slot + 1)]);
  return f;
}

struct EscapeCase {
  int slot;
  uint32_t hits;
  bool joins;
  uint32_t data_bits;  // 0: not pinned (the split among equal counts decides it)
};

// With 32 hits the escape joins; slot 0's escape then costs as much as the value's own
// code and is not used, slots 1 and 2 save bits on every hit.
const EscapeCase kEscapeCases[] = {
    {0, 31, false, 0}, {0, 32, true, 33},  {1, 31, false, 33},
    {1, 32, true, 36}, {2, 31, false, 0},  {2, 32, true, 40},
};

TEST_F(HuffTest, EscapesJoinTheTreeAboveThirtyOneHits) {
  std::vector<Chunk> chunks;
  HuffPtr h = Open(false);
  for (const EscapeCase &c : kEscapeCases) chunks.push_back(Code(h.get(), {SlotHits(c.slot, c.hits)}));

  BitSource bits = Written();
  for (size_t i = 0; i < std::size(kEscapeCases); ++i) {
    const EscapeCase &c = kEscapeCases[i];
    SCOPED_TRACE("slot " + std::to_string(c.slot) + ", hits " + std::to_string(c.hits));
    BigTree tree = ExpectWideChunk(bits, chunks[i], {SlotHits(c.slot, c.hits)});
    // The escapes are the lowest values nothing was counted for.
    EXPECT_EQ(tree.escapes(), (std::array<uint32_t, 3>{0, 1, 2}));
    for (int s = 0; s < 3; ++s) EXPECT_EQ(tree.CacheLeaves(s), s == c.slot && c.joins ? 1 : 0);
    if (c.data_bits) {
      EXPECT_EQ(chunks[i].data_bits, c.data_bits);
    }
  }
}

// All values but the free ones, then enough hits on every slot for all escapes to join.
Frame AllValuesBut(const std::vector<uint32_t> &free) {
  Frame f;
  for (uint32_t v = 0; v < 65536; ++v) {
    if (std::find(free.begin(), free.end(), v) == free.end()) f.push_back(v);
  }
  const uint32_t x = 7, y = 8, z = 9;
  for (int i = 0; i < 40; ++i) f.insert(f.end(), {x, y, z});
  for (int i = 0; i < 40; ++i) f.insert(f.end(), {x, y});
  f.insert(f.end(), 40, x);
  return f;
}

TEST_F(HuffTest, FewerThanThreeFreeValuesRepeatTheLastEscape) {
  struct Case {
    std::vector<uint32_t> free;
    std::array<uint32_t, 3> escapes;
    std::array<int, 3> cache_leaves;
  };
  const Case cases[] = {
      {{1234, 4321}, {1234, 4321, 4321}, {1, 1, 0}},
      {{1234}, {1234, 1234, 1234}, {1, 0, 0}},
  };
  std::vector<Chunk> chunks;
  HuffPtr h = Open(false);
  for (const Case &c : cases) chunks.push_back(Code(h.get(), {AllValuesBut(c.free)}));
  // With every value in use no escape value is left, and the reader could not mark its
  // internal nodes: refused, nothing written.
  const uint64_t before = BitsWritten(file_);
  EXPECT_EQ(Code(h.get(), {AllValuesBut({})}).storage, -1);
  EXPECT_EQ(BitsWritten(file_), before);

  BitSource bits = Written();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    BigTree tree = ExpectWideChunk(bits, chunks[i], {AllValuesBut(cases[i].free)});
    EXPECT_EQ(tree.escapes(), cases[i].escapes);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(tree.CacheLeaves(s), cases[i].cache_leaves[s]) << s;
    EXPECT_LE(tree.MaxLeftLeaves(), 65535u);
  }
}

// ---- Code length limit ----------------------------------------------------------------

// Fibonacci counts make the deepest tree: n symbols give codes of n - 1 bits.
void CountFibonacci(Huff *h, uint32_t symbols) {
  HuffInitStats(h);
  uint32_t a = 1, b = 1;
  for (uint32_t s = 0; s < symbols; ++s) {
    for (uint32_t i = 0; i < a; ++i) HuffAddStat(h, s);
    uint32_t next = a + b;
    a = b;
    b = next;
  }
}

TEST_F(HuffTest, CodesOfThirtyBitsAreWrittenLongerOnesRefused) {
  HuffPtr h = Open(true);
  CountFibonacci(h.get(), 32);
  EXPECT_EQ(HuffStartEncode(h.get()), -1);
  EXPECT_EQ(h->too_deep, 1u);
  EXPECT_EQ(BitsWritten(file_), 0u);

  CountFibonacci(h.get(), 31);
  Chunk c;
  c.storage = HuffStartEncode(h.get());
  EXPECT_EQ(h->too_deep, 0u);
  c.data_start = BitsWritten(file_);
  Frame values;
  for (uint32_t s = 0; s < 31; ++s) {
    values.push_back(s);
    HuffEncode(h.get(), s);
  }
  c.data_bits = h->bits;
  c.end = BitsWritten(file_);

  BitSource bits = Written();
  ByteTree tree = ExpectByteChunk(bits, c, values);
  EXPECT_EQ(tree.MaxDepth(), 30u);
}

}  // namespace
