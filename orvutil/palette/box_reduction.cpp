#include "orvutil/palette/box_reduction.h"

#include <algorithm>
#include <cstdio>

#include "orvutil/palette/palette_texts.h"
#include "orvutil/picture/colour_tables.h"

namespace orv::palette {
namespace {

uint32_t R6(uint32_t code) { return code >> 12; }
uint32_t G6(uint32_t code) { return (code >> 6) & 63; }
uint32_t B6(uint32_t code) { return code & 63; }

// Sums over a set of cells from which its colour and error follow exactly: with the
// mean component M, sum of count * (v - M)^2 = sum(c v^2) - 2 M sum(c v) + M^2 sum(c).
struct Moments {
  uint64_t cells = 0, count = 0;
  uint64_t sum[3] = {0, 0, 0};
  uint64_t squares[3] = {0, 0, 0};

  void Add(const Cell &c) {
    const uint64_t v[3] = {R6(c.code), G6(c.code), B6(c.code)};
    ++cells;
    count += c.count;
    for (int i = 0; i < 3; ++i) {
      sum[i] += c.count * v[i];
      squares[i] += c.count * v[i] * v[i];
    }
  }
  void Add(const Moments &o) {
    cells += o.cells;
    count += o.count;
    for (int i = 0; i < 3; ++i) {
      sum[i] += o.sum[i];
      squares[i] += o.squares[i];
    }
  }
  Moments Minus(const Moments &o) const {
    Moments m;
    m.cells = cells - o.cells;
    m.count = count - o.count;
    for (int i = 0; i < 3; ++i) {
      m.sum[i] = sum[i] - o.sum[i];
      m.squares[i] = squares[i] - o.squares[i];
    }
    return m;
  }
  BoxStats Stats() const {
    BoxStats s;
    if (count == 0) return s;
    constexpr uint64_t kWeights[3] = {kRedWeight, kGreenWeight, kBlueWeight};
    for (int i = 0; i < 3; ++i) {
      uint64_t colour = 4 * sum[i] / count;
      s.colour[static_cast<size_t>(i)] = static_cast<uint8_t>(colour);
      uint64_t mean6 = colour >> 2;
      s.error += kWeights[i] * (squares[i] + mean6 * mean6 * count - 2 * mean6 * sum[i]);
    }
    return s;
  }
};

BoxStats CellColour(const Cell &c) {
  using picture::Expand6To8;
  return BoxStats{Rgb{static_cast<uint8_t>(Expand6To8(R6(c.code))), static_cast<uint8_t>(Expand6To8(G6(c.code))),
                      static_cast<uint8_t>(Expand6To8(B6(c.code)))},
                  0};
}

// Whether a cell falls in the first part for split code k.
bool InFirstPart(uint32_t code, uint32_t k) {
  const uint32_t t = k & 63;
  const uint32_t red_limit = (k & 64) ? 63 : t, green_limit = (k & 128) ? 63 : t, blue_limit = (k & 256) ? 63 : t;
  return R6(code) <= red_limit && G6(code) <= green_limit && B6(code) <= blue_limit;
}

}  // namespace

BoxStats MeasureCells(const Cell *cells, uint32_t count) {
  Moments m;
  for (uint32_t i = 0; i < count; ++i) m.Add(cells[i]);
  return m.Stats();
}

SplitChoice ChooseSplit(Cell *cells, uint32_t count) {
  SplitChoice choice;
  if (count <= 2) {
    if (count == 0) return choice;
    choice.valid = count == 2;
    choice.first_cells = 1;
    choice.first = CellColour(cells[0]);
    if (count == 2) choice.second = CellColour(cells[1]);
    return choice;
  }
  // The first part of code k holds the cells whose largest limited component is at most
  // k mod 64. Per set of limited components (the top three bits of k), bucket the cells
  // by that largest component; running sums over the buckets then give every code's
  // first part, and the whole minus it the second.
  Moments total;
  for (uint32_t i = 0; i < count; ++i) total.Add(cells[i]);
  std::array<std::array<Moments, 64>, 7> below{};  // [unlimited set][limit]
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = R6(cells[i].code), g = G6(cells[i].code), b = B6(cells[i].code);
    Moments one;
    one.Add(cells[i]);
    // Largest of the limited components, for each set of unlimited ones (bit 0 red,
    // bit 1 green, bit 2 blue).
    const uint32_t keys[7] = {std::max({r, g, b}), std::max(g, b), std::max(r, b), b, std::max(r, g), g, r};
    for (uint32_t unlimited = 0; unlimited < 7; ++unlimited) below[unlimited][keys[unlimited]].Add(one);
  }
  uint64_t best_sum = UINT64_MAX;
  for (uint32_t unlimited = 0; unlimited < 7; ++unlimited) {
    Moments running;
    for (uint32_t t = 0; t < 64; ++t) {
      running.Add(below[unlimited][t]);
      below[unlimited][t] = running;
    }
  }
  for (uint32_t k = 0; k < kSplitCodes; ++k) {
    const uint32_t unlimited = k >> 6;
    if (unlimited == 7) break;  // every cell in the first part
    const Moments &first = below[unlimited][k & 63];
    if (first.cells == 0 || first.cells == count) continue;
    BoxStats a = first.Stats(), b = total.Minus(first).Stats();
    if (a.error + b.error < best_sum) {
      best_sum = a.error + b.error;
      choice.valid = true;
      choice.code = k;
      choice.first_cells = static_cast<uint32_t>(first.cells);
      choice.first = a;
      choice.second = b;
    }
  }
  if (choice.valid) {
    // Stable, so cells keep their code order within each part.
    std::stable_partition(cells, cells + count, [&](const Cell &c) { return InFirstPart(c.code, choice.code); });
  }
  return choice;
}

namespace {

struct Box {
  uint32_t start = 0, count = 0;
  BoxStats stats;
  SplitChoice split;
  int64_t Gain() const {
    if (!split.valid) return 0;
    return static_cast<int64_t>(stats.error) - static_cast<int64_t>(split.first.error) -
           static_cast<int64_t>(split.second.error);
  }
};

}  // namespace

std::vector<Rgb> ReduceColours(const Histogram &histogram, uint32_t target, const ProgressReport &report) {
  std::vector<Cell> cells;
  const auto &counts = histogram.Counts();
  for (uint32_t code = 0; code < counts.size(); ++code) {
    if (counts[code] != 0) cells.push_back(Cell{code, counts[code]});
  }
  std::vector<Rgb> colours;
  if (cells.empty() || target == 0) return colours;

  std::vector<Box> boxes;
  boxes.reserve(target);
  Box all;
  all.count = static_cast<uint32_t>(cells.size());
  all.stats = MeasureCells(cells.data(), all.count);
  boxes.push_back(all);

  auto compute_split = [&](Box &box) { box.split = ChooseSplit(cells.data() + box.start, box.count); };
  size_t newest = 0;
  uint32_t splits = 0;
  while (boxes.size() < target) {
    char text[64];
    std::snprintf(text, sizeof text, kReducingText, static_cast<int>(100 * uint64_t{splits} / target + 1));
    if (report && report(text, splits == 0)) break;
    compute_split(boxes[newest]);
    size_t best = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (boxes[i].Gain() > boxes[best].Gain()) best = i;
    }
    if (boxes[best].Gain() == 0) break;
    Box &shrunk = boxes[best];
    Box added;
    added.start = shrunk.start + shrunk.split.first_cells;
    added.count = shrunk.count - shrunk.split.first_cells;
    added.stats = shrunk.split.second;
    shrunk.count = shrunk.split.first_cells;
    shrunk.stats = shrunk.split.first;
    boxes.push_back(added);
    ++splits;
    newest = boxes.size() - 1;
    if (boxes.size() >= target) break;
    compute_split(boxes[best]);
  }
  for (const Box &b : boxes) colours.push_back(b.stats.colour);
  return colours;
}

}  // namespace orv::palette
