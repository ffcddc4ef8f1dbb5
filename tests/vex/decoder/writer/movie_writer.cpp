/*
 * Writes a Movie as a file image and, separately, draws the frames a decoder should produce from
 * it. WriteMovie counts the values of all frames, builds four trees from the counts and then codes
 * each frame with them. Both passes go through ForEachValue, so every value that is coded has a
 * leaf and the order is the same. RenderFrames and ApplyPaletteCodes work from the Movie and its
 * palette codes and never read the written image, which keeps them usable as a check. RandomMovie
 * turns a seed into a movie that both sides accept.
 */
#include "movie_writer.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <random>
#include <stdexcept>

namespace vexor::testing {

// Bits go in lowest first and fill each byte from its low end, so Put(2, 2) writes a 0 and then a
// 1. A new byte is added only when a bit needs it.
void BitWriter::Put(uint32_t value, unsigned bits) {
  for (unsigned i = 0; i < bits; ++i, ++bits_) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bits_ % 8));
  }
}

// The unused high bits of the last byte are 0. The result is a copy, so the writer can go on
// afterwards.
std::vector<uint8_t> BitWriter::Finish() const { return bytes_; }

uint32_t RunLength(uint32_t index) {
  // Indices 0 to 58 mean 1 to 59 blocks; 59 to 63 pick from the table. A larger index would read
  // past it.
  static constexpr uint32_t kLong[5] = {128, 256, 512, 1024, 2048};
  return index < 59 ? index + 1 : kLong[index - 59];
}

namespace {

// A Huffman trie over weighted values.
struct Trie {
  // A node has two children or none, so left < 0 alone marks a leaf. Links are indices because the
  // vector may move as it grows.
  struct Node {
    int left = -1, right = -1;
    uint16_t value = 0;
  };
  std::vector<Node> nodes;
  int root = -1;
  std::map<uint16_t, std::vector<uint8_t>> codes;  // path bits from the root

  // Joins the two lightest nodes until one is left. Equal weights are ordered by node index, so
  // the same weights give the same codes. Weights 1, 1, 2 give the third value code 0 and the
  // first two 10 and 11. Must run once on a fresh trie, as it only appends.
  void Build(const std::map<uint16_t, uint64_t> &weights) {
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
    for (auto [v, w] : weights) {
      nodes.push_back({-1, -1, v});
      q.push({w, static_cast<int>(nodes.size() - 1)});
    }
    while (q.size() > 1) {
      auto a = q.top();
      q.pop();
      auto b = q.top();
      q.pop();
      nodes.push_back({a.second, b.second, 0});
      q.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
    }
    // A single value makes the root a leaf with an empty code, which costs no bits in the stream.
    // With no values the root stays -1.
    root = q.empty() ? -1 : q.top().second;
    std::vector<uint8_t> path;
    if (root >= 0) Assign(root, path);
  }
  // One path vector is shared by the whole recursion; each call leaves it as it found it.
  void Assign(int n, std::vector<uint8_t> &path) {
    if (nodes[n].left < 0) {
      codes[nodes[n].value] = path;
      return;
    }
    path.push_back(0);
    Assign(nodes[n].left, path);
    path.back() = 1;
    Assign(nodes[n].right, path);
    path.pop_back();
  }
  bool IsLeaf(int n) const { return nodes[n].left < 0; }
  // Counts inner nodes as well as leaves: five leaves give nine nodes.
  size_t NodeCount(int n) const {
    return IsLeaf(n) ? 1 : 1 + NodeCount(nodes[n].left) + NodeCount(nodes[n].right);
  }
};

void PutPath(BitWriter &w, const std::vector<uint8_t> &path) {
  for (uint8_t b : path) w.PutBit(b);
}

// Writes the node before its children: 1 for an inner node, 0 and eight value bits for a leaf. Two
// leaves take 19 bits.
void WriteByteTree(BitWriter &w, const Trie &t, int n) {
  if (t.IsLeaf(n)) {
    w.PutBit(0);
    w.Put(t.nodes[n].value, 8);
    return;
  }
  w.PutBit(1);
  WriteByteTree(w, t, t.nodes[n].left);
  WriteByteTree(w, t, t.nodes[n].right);
}

// One big tree: the trie of 16-bit values, its byte tries and its escapes.
struct BigTree {
  Trie trie;
  Trie low, high;
  std::vector<uint16_t> escapes;
  std::array<uint16_t, 3> escape_words{};  // escapes, then values no leaf carries
  bool present = false;

  // Takes the weights by value because the escapes are added to them. An escape needs its own
  // leaf, and a value the frames also use would be ambiguous, so that throws.
  void Build(std::map<uint16_t, uint64_t> weights, const std::vector<uint16_t> &esc) {
    escapes = esc;
    for (uint16_t e : esc) {
      if (weights.count(e)) throw std::logic_error("escape value is also used");
      weights[e] = 1;
    }
    uint32_t spare = 0;
    for (int s = 0; s < 3; ++s) {
      if (s < static_cast<int>(esc.size())) {
        escape_words[s] = esc[s];
        continue;
      }
      // Fills the unused escape words with values that have no leaf; otherwise an ordinary value
      // would be read as a cache reference. With values 0, 1 and 5 and no escapes, the words are
      // 2, 3 and 4.
      while (weights.count(static_cast<uint16_t>(spare)) ||
             std::find(esc.begin(), esc.end(), spare) != esc.end()) ++spare;
      escape_words[s] = static_cast<uint16_t>(spare++);
    }
    present = !weights.empty();
    if (!present) return;
    trie.Build(weights);
    std::map<uint16_t, uint64_t> lows, highs;
    for (auto &[v, w] : weights) {
      // Every byte weighs the same, which keeps the byte tries shallow. They serve only to write
      // the leaves of the big tree.
      lows[v & 0xFF] = 1;
      highs[v >> 8] = 1;
    }
    low.Build(lows);
    high.Build(highs);
  }
  // Same node order as WriteByteTree, but a leaf is spelled as the code of its low byte and then
  // that of its high byte. Both tries must therefore come earlier in the stream.
  void WriteNodes(BitWriter &w, int n) const {
    if (trie.IsLeaf(n)) {
      w.PutBit(0);
      uint16_t v = trie.nodes[n].value;
      PutPath(w, low.codes.at(v & 0xFF));
      PutPath(w, high.codes.at(v >> 8));
      return;
    }
    w.PutBit(1);
    WriteNodes(w, trie.nodes[n].left);
    WriteNodes(w, trie.nodes[n].right);
  }
  // An absent tree is a single 0 bit. A present one is the low trie, the high trie, the three
  // escape words and the nodes, with a 0 bit closing each of the three tree parts.
  void Write(BitWriter &w) const {
    w.PutBit(present ? 1 : 0);
    if (!present) return;
    w.PutBit(1);
    WriteByteTree(w, low, low.root);
    w.PutBit(0);
    w.PutBit(1);
    WriteByteTree(w, high, high.root);
    w.PutBit(0);
    for (uint16_t e : escape_words) w.Put(e, 16);
    WriteNodes(w, trie.root);
    w.PutBit(0);
  }
  // Four bytes for each node and for three more entries. Five leaves need (9 + 3) * 4 = 48 bytes,
  // and an absent tree still states 12.
  uint32_t StorageBytes() const {
    return 4 * static_cast<uint32_t>((present ? trie.NodeCount(trie.root) : 0) + 3);
  }
};

// Walks every value a movie's frames code, per tree, in stream order.
template <typename F>
void ForEachValue(const Movie &m, const Frame &f, F &&emit) {
  for (const BlockRun &r : f.runs) {
    // The kind takes bits 0 and 1, the length index bits 2 to 7, and a solid run's colour the high
    // byte.
    uint32_t type = r.kind | r.length_index << 2 | (r.kind == kSolid ? uint32_t{r.color} << 8 : 0);
    emit(kTypeTree, static_cast<uint16_t>(type), -1);
    // The full-block mode is not tree coded, so it is passed on with tree -1. It comes once a run,
    // before the values, and only in VXR4.
    if (r.kind == kFull && m.vxr4) emit(-1, 0, r.full_mode);
    if (r.kind == kTwoColor) {
      for (auto [pair, mask] : r.blocks) {
        emit(kColorTree, pair, -1);
        emit(kMaskTree, mask, -1);
      }
    } else if (r.kind == kFull) {
      for (uint16_t v : r.full_values) emit(kFullTree, v, -1);
    }
  }
}

std::vector<uint8_t> EncodeVideo(const Movie &m, const Frame &f, const std::array<BigTree, 4> &trees) {
  BitWriter w;
  // Holds the last values of each tree and starts at zero for every frame, so frames can be
  // decoded without the cache of the one before.
  std::array<std::array<uint16_t, 3>, 4> cache{};
  ForEachValue(m, f, [&](int tree, uint16_t v, int mode) {
    if (tree < 0) {
      // The mode codes are 1 for mode 1, 00 for mode 0 and, since Put writes the low bit first, 01
      // for mode 2. None begins another.
      if (mode == 1) w.PutBit(1);
      else w.Put(mode == 2 ? 2 : 0, 2);
      return;
    }
    const BigTree &t = trees[tree];
    auto &c = cache[tree];
    bool done = false;
    if (m.prefer_cache) {
      // A value in a slot is written as that slot's escape, provided the tree has one. The zeros
      // the cache starts with count as a match too.
      for (size_t s = 0; s < t.escapes.size() && s < 3 && !done; ++s) {
        if (c[s] == v) {
          PutPath(w, t.trie.codes.at(t.escapes[s]));
          done = true;
        }
      }
    }
    if (!done) PutPath(w, t.trie.codes.at(v));
    // Updated after escapes and plain codes alike, but not when the newest slot already holds the
    // value. From 5, 7, 9 the value 7 gives 7, 5, 7; the old copy is not removed.
    if (v != c[0]) c = {v, c[0], c[1]};
  });
  return w.Finish();
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteMovie(const Movie &m) {
  // Starting from the extra weights gives leaves to values that no frame uses, which is how tests
  // shape the trees.
  std::array<std::map<uint16_t, uint64_t>, 4> weights = m.extra_weight;
  for (const Frame &f : m.frames) {
    ForEachValue(m, f, [&](int tree, uint16_t v, int) {
      if (tree >= 0) weights[tree][v] += 1;
    });
  }
  std::array<BigTree, 4> trees;
  for (int t = 0; t < 4; ++t) {
    // A tree nobody uses still gets one leaf for value 0, unless the movie asks for it to be left
    // out.
    if (weights[t].empty() && !m.omit_unused_trees) weights[t][0] = 1;
    trees[t].Build(weights[t], m.escapes[t]);
  }
  BitWriter tw;
  // The four trees share one bit stream with no alignment between them; only the end is padded to
  // a byte.
  for (const BigTree &t : trees) t.Write(tw);
  std::vector<uint8_t> tree_data = tw.Finish();

  std::vector<std::vector<uint8_t>> records;
  for (const Frame &f : m.frames) {
    std::vector<uint8_t> rec;
    if (f.palette_codes) {
      // The length byte counts units of four bytes and includes itself. 768 code bytes give 193
      // units, and the codes must stay within 1019 bytes to fit.
      size_t n = (f.palette_codes->size() + 1 + 3) / 4;
      rec.push_back(static_cast<uint8_t>(n));
      rec.insert(rec.end(), f.palette_codes->begin(), f.palette_codes->end());
      rec.resize(n * 4, 0);
    }
    auto audio = f.audio;
    // Chunks carry no track number, so they go in by rising track, the order of the bits in the
    // type byte.
    std::sort(audio.begin(), audio.end());
    for (auto &[track, bytes] : audio) {
      // The chunk length includes its own four bytes.
      Put32(rec, static_cast<uint32_t>(bytes.size() + 4));
      rec.insert(rec.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> video = f.raw_video ? *f.raw_video : EncodeVideo(m, f, trees);
    rec.insert(rec.end(), video.begin(), video.end());
    // Padding to four bytes leaves the low two bits of every record size free for the flag bits
    // added to the size table.
    rec.resize((rec.size() + 3) / 4 * 4, 0);
    records.push_back(std::move(rec));
  }

  std::vector<uint8_t> out;
  out.insert(out.end(), {static_cast<uint8_t>('V'), static_cast<uint8_t>('X'), static_cast<uint8_t>('R'),
                         static_cast<uint8_t>(m.vxr4 ? '4' : '2')});
  // With flag bit 0 set, the last frame is the ring frame. It is left out of the count but keeps
  // its table entries and its record.
  size_t frame_count = m.frames.size() - ((m.flags & 1) ? 1 : 0);
  Put32(out, m.width);
  Put32(out, m.height);
  Put32(out, static_cast<uint32_t>(frame_count));
  Put32(out, static_cast<uint32_t>(m.frame_rate));
  Put32(out, m.flags);
  for (int i = 0; i < 7; ++i) Put32(out, 0);
  Put32(out, static_cast<uint32_t>(tree_data.size()));
  for (const BigTree &t : trees) Put32(out, t.StorageBytes());
  for (uint32_t ti : m.track_info) Put32(out, ti);
  Put32(out, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    Put32(out, static_cast<uint32_t>(records[i].size()) | (m.frames[i].size_flag_bits & 3));
  }
  for (const Frame &f : m.frames) {
    uint8_t type = f.palette_codes ? 1 : 0;
    // Bit 0 stands for a palette and bit 1 + track for audio, so track 2 sets 8.
    for (auto &[track, bytes] : f.audio) type |= static_cast<uint8_t>(2u << track);
    out.push_back(type);
  }
  out.insert(out.end(), tree_data.begin(), tree_data.end());
  for (auto &r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

void ApplyPaletteCodes(const std::vector<uint8_t> &codes, std::array<uint8_t, 768> &palette) {
  // Copies read the palette as it was before this record, so an entry changed earlier in the same
  // codes is not picked up.
  const std::array<uint8_t, 768> prev = palette;
  size_t entry = 0, at = 0;
  while (entry < 256 && at < codes.size()) {
    uint8_t b = codes[at];
    if (b & 0x80) {
      // Skipped entries keep their colour. 0x80 skips one entry and 0xFF skips 128.
      entry += (b & 0x7F) + 1;
      at += 1;
    } else if (b & 0x40) {
      // 0x42 followed by 10 copies old entries 10, 11 and 12. The source index wraps after 255,
      // while the target stops at 256.
      size_t n = (b & 0x3F) + 1, s = codes[at + 1];
      for (size_t k = 0; k < n && entry < 256; ++k, ++entry) {
        std::memcpy(&palette[entry * 3], &prev[((s + k) & 0xFF) * 3], 3);
      }
      at += 2;
    } else {
      for (int c = 0; c < 3; ++c) {
        uint8_t v = codes[at + c] & 0x3F;
        // Spreads six bits over the full byte range: 63 becomes 255 and 32 becomes 130.
        palette[entry * 3 + c] = static_cast<uint8_t>(v * 4 + v / 16);
      }
      ++entry;
      at += 3;
    }
  }
}

std::vector<std::vector<uint8_t>> RenderFrames(const Movie &m) {
  // Only whole blocks are drawn, so a 70x45 movie gives frames of 68x44.
  uint32_t bw = m.width / 4, bh = m.height / 4, w = bw * 4;
  uint32_t total = bw * bh;
  // Kept from frame to frame, so skipped blocks show what was there before.
  std::vector<uint8_t> canvas(static_cast<size_t>(w) * bh * 4, 0);
  std::vector<std::vector<uint8_t>> out;
  auto put = [&](uint32_t block, int x, int y, uint8_t c) {
    canvas[(static_cast<size_t>(block / bw) * 4 + y) * w + (block % bw) * 4 + x] = c;
  };
  for (const Frame &f : m.frames) {
    uint32_t pos = 0;
    for (const BlockRun &r : f.runs) {
      // A run may be longer than the rest of the picture and is cut there, so its block data need
      // only cover the part drawn.
      uint32_t n = std::min(RunLength(r.length_index), total - pos);
      size_t vi = 0;
      for (uint32_t b = 0; b < n; ++b, ++pos) {
        if (r.kind == kSolid) {
          for (int i = 0; i < 16; ++i) put(pos, i % 4, i / 4, r.color);
        } else if (r.kind == kTwoColor) {
          auto [pair, mask] = r.blocks[b];
          // Mask bit 0 is the top left pixel and the bits go row by row. A set bit takes the high
          // byte of the pair.
          for (int i = 0; i < 16; ++i) put(pos, i % 4, i / 4, (mask >> i) & 1 ? pair >> 8 : pair & 0xFF);
        } else if (r.kind == kFull) {
          int mode = m.vxr4 ? r.full_mode : 0;
          if (mode == 1) {
            for (int y = 0; y < 4; y += 2) {
              // Mode 1 uses two values a block, one for each pair of rows, and every byte covers
              // 2x2 pixels.
              uint16_t v = r.full_values[vi++];
              for (int yy = y; yy < y + 2; ++yy) {
                put(pos, 0, yy, v & 0xFF), put(pos, 1, yy, v & 0xFF);
                put(pos, 2, yy, v >> 8), put(pos, 3, yy, v >> 8);
              }
            }
          } else {
            int step = mode == 2 ? 2 : 1;
            for (int y = 0; y < 4; y += step) {
              // The right half of a row is stored before the left. Mode 0 reads eight values a
              // block; mode 2 reads four and shows each row twice.
              uint16_t right = r.full_values[vi++], left = r.full_values[vi++];
              for (int yy = y; yy < y + step; ++yy) {
                put(pos, 0, yy, left & 0xFF), put(pos, 1, yy, left >> 8);
                put(pos, 2, yy, right & 0xFF), put(pos, 3, yy, right >> 8);
              }
            }
          }
        }
      }
      if (pos >= total) break;
    }
    out.push_back(canvas);
  }
  return out;
}

Movie RandomMovie(uint32_t seed, uint32_t width, uint32_t height, uint32_t frames, bool vxr4) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  Movie m;
  m.vxr4 = vxr4;
  m.width = width;
  m.height = height;
  m.frame_rate = -6667;
  uint32_t total = (width / 4) * (height / 4);
  for (uint32_t fi = 0; fi < frames; ++fi) {
    Frame f;
    if (fi == 0 || pick(3) == 0) {
      std::vector<uint8_t> codes;
      for (int e = 0; e < 256;) {
        uint32_t k = pick(3);
        // A single remaining entry gets a plain colour, so the codes end at exactly 256 entries.
        if (k == 0 || e + 1 >= 256) {
          codes.insert(codes.end(), {static_cast<uint8_t>(pick(64)), static_cast<uint8_t>(pick(64)),
                                     static_cast<uint8_t>(pick(64))});
          e += 1;
        } else if (k == 1) {
          // Six bits hold the count minus one, hence the limit of 64 here, and seven bits give 128
          // for skips below.
          uint32_t n = 1 + pick(std::min(64, 256 - e));
          codes.push_back(static_cast<uint8_t>(0x40 | (n - 1)));
          codes.push_back(static_cast<uint8_t>(pick(256)));
          e += static_cast<int>(n);
        } else {
          uint32_t n = 1 + pick(std::min(128, 256 - e));
          codes.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
          e += static_cast<int>(n);
        }
      }
      f.palette_codes = codes;
    }
    uint32_t pos = 0;
    while (pos < total) {
      BlockRun r;
      r.kind = pick(4);
      if (fi == 0 && r.kind == kSkip) r.kind = kSolid;  // the first frame covers the picture
      // About one run in ten is long, from 128 to 2048 blocks; the others have 1 to 12.
      r.length_index = pick(10) == 0 ? 59 + pick(5) : pick(12);
      // Block data is made for the visible blocks only, the same cut RenderFrames applies.
      uint32_t n = std::min(RunLength(r.length_index), total - pos);
      if (r.kind == kSolid) r.color = static_cast<uint8_t>(pick(256));
      if (r.kind == kTwoColor) {
        for (uint32_t b = 0; b < n; ++b) {
          // Few distinct values make repeats likely, which gives the trees uneven weights. The
          // largest, 23 * 0x0B07 = 64929, still fits 16 bits. Braces evaluate left to right, so
          // the draws come in a fixed order.
          r.blocks.push_back({static_cast<uint16_t>(pick(24) * 0x0B07), static_cast<uint16_t>(pick(40) * 1637)});
        }
      }
      if (r.kind == kFull) {
        r.full_mode = vxr4 ? static_cast<int>(pick(3)) : 0;
        // Must match what RenderFrames reads for each mode; with fewer values it would run past
        // the end of full_values.
        uint32_t per = r.full_mode == 1 ? 2 : r.full_mode == 2 ? 4 : 8;
        for (uint32_t v = 0; v < n * per; ++v) r.full_values.push_back(static_cast<uint16_t>(pick(48) * 1361));
      }
      pos += n;
      f.runs.push_back(std::move(r));
    }
    m.frames.push_back(std::move(f));
  }
  return m;
}

}  // namespace vexor::testing
