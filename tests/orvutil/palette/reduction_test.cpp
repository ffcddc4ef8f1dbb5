// Box splitting against its definition written out cell by cell, the split tie rule,
// and both greedy placements against plain reference versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "orvutil/palette/box_reduction.h"
#include "orvutil/palette/change_minimiser.h"
#include "orvutil/picture/colour_tables.h"

namespace orv::palette {
namespace {

// Packs three 6-bit levels into 18 bits with red on top: Code(10, 0, 0) is 10 << 12 = 40960.
// Direct and DirectSplit unpack it with the same shifts.
uint32_t Code(uint32_t r, uint32_t g, uint32_t b) { return picture::ColourCode6(r, g, b); }

// The error of a set of cells exactly as defined: per cell, through the table of
// squared 6-bit differences.
BoxStats Direct(const std::vector<Cell> &cells) {
  uint64_t n = 0, s[3] = {0, 0, 0};
  for (const Cell &c : cells) {
    n += c.count;
    s[0] += uint64_t{c.count} * (c.code >> 12);
    s[1] += uint64_t{c.count} * ((c.code >> 6) & 63);
    s[2] += uint64_t{c.count} * (c.code & 63);
  }
  BoxStats b;
  // The mean is kept in 8-bit scale and rounded down: levels 20 and 30 with equal counts give 4 *
  // 50 / 2 = 100, which the error below takes back to level 25. An empty set would divide by zero,
  // so callers must pass at least one cell.
  for (int i = 0; i < 3; ++i) b.colour[i] = static_cast<uint8_t>(4 * s[i] / n);
  for (const Cell &c : cells) {
    // The weights 30, 58 and 12 add up to 100. A single pixel 5 levels off in red costs 30 * 25 =
    // 750.
    b.error += c.count * (30 * picture::SquaredDifference6(c.code >> 12, b.colour[0] >> 2) +
                          58 * picture::SquaredDifference6((c.code >> 6) & 63, b.colour[1] >> 2) +
                          12 * picture::SquaredDifference6(c.code & 63, b.colour[2] >> 2));
  }
  return b;
}

// Every code tried in turn, parts formed cell by cell.
SplitChoice DirectSplit(const std::vector<Cell> &cells) {
  SplitChoice best;
  uint64_t best_sum = UINT64_MAX;
  for (uint32_t k = 0; k < 512; ++k) {
    // The low six bits of a split code are a common upper limit, and bits 6, 7 and 8 lift it for
    // red, green and blue. Code 138 = 128 + 10 means red and blue at most 10 with any green.
    uint32_t t = k & 63, rl = (k & 64) ? 63 : t, gl = (k & 128) ? 63 : t, bl = (k & 256) ? 63 : t;
    std::vector<Cell> a, b;
    for (const Cell &c : cells) {
      bool in = (c.code >> 12) <= rl && ((c.code >> 6) & 63) <= gl && (c.code & 63) <= bl;
      (in ? a : b).push_back(c);
    }
    // A split needs cells on both sides, and Direct cannot measure an empty part.
    if (a.empty() || b.empty()) continue;
    BoxStats sa = Direct(a), sb = Direct(b);
    // Strictly less, so among equal sums the lowest code stays.
    if (sa.error + sb.error < best_sum) {
      best_sum = sa.error + sb.error;
      best = SplitChoice{true, k, static_cast<uint32_t>(a.size()), sa, sb};
    }
  }
  return best;
}

TEST(ChooseSplit, MatchesTheCellByCellDefinition) {
  // The seed is fixed, so a failing round can be repeated.
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    std::vector<Cell> cells;
    std::set<uint32_t> used;
    uint32_t n = 3 + rng() % 60;
    // At least 1, which leaves 2 * 2 * 64 = 256 possible codes for at most 62 distinct cells, so
    // the loop below can finish.
    uint32_t spread = 1 + rng() % 63;  // some rounds crowd the cells into a corner
    while (cells.size() < n) {
      uint32_t code = Code(rng() % (spread + 1), rng() % (spread + 1), rng() % 64);
      // Every third round uses counts of 1 to 3, where equal error sums are more likely than with
      // counts up to 5000.
      if (used.insert(code).second) cells.push_back(Cell{code, static_cast<uint32_t>(1 + rng() % (round % 3 == 0 ? 3 : 5000))});
    }
    std::sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.code < b.code; });
    // The reference results are taken first because ChooseSplit reorders the cells in place.
    SplitChoice want = DirectSplit(cells);
    BoxStats whole = Direct(cells), measured = MeasureCells(cells.data(), n);
    EXPECT_EQ(measured.error, whole.error);
    EXPECT_EQ(measured.colour, whole.colour);
    SplitChoice got = ChooseSplit(cells.data(), n);
    ASSERT_EQ(got.valid, want.valid);
    EXPECT_EQ(got.code, want.code) << "round " << round;
    EXPECT_EQ(got.first_cells, want.first_cells);
    EXPECT_EQ(got.first.error, want.first.error);
    EXPECT_EQ(got.second.error, want.second.error);
    EXPECT_EQ(got.first.colour, want.first.colour);
    // Reordered: the first part first.
    std::vector<Cell> first(cells.begin(), cells.begin() + got.first_cells);
    EXPECT_EQ(Direct(first).error, got.first.error);
  }
}

TEST(ChooseSplit, EqualSumsKeepTheLowerCode) {
  // Reds 10, 20, 30 with equal counts: {10 | 20, 30} and {10, 20 | 30} cost the same;
  // code 10 (every component at most 10) comes before code 20.
  std::vector<Cell> cells = {{Code(10, 0, 0), 1}, {Code(20, 0, 0), 1}, {Code(30, 0, 0), 1}};
  SplitChoice c = ChooseSplit(cells.data(), 3);
  EXPECT_EQ(c.code, 10u);
  EXPECT_EQ(c.first_cells, 1u);
  // With 20 and 30 together the mean is 25, so two pixels are 5 levels off in red at 30 * 25 each.
  // The lone red 10 costs nothing.
  EXPECT_EQ(c.first.error + c.second.error, 30u * 25 * 2);
}

TEST(ChooseSplit, TwoCellsSplitIntoTheirOwnColours) {
  std::vector<Cell> cells = {{Code(63, 0, 1), 9}, {Code(0, 32, 63), 1}};
  SplitChoice c = ChooseSplit(cells.data(), 2);
  EXPECT_TRUE(c.valid);
  // Here the levels are widened to the full 8-bit range: 63 becomes 252 + 3 = 255 and 32 becomes
  // 128 + 2 = 130. Direct's mean would give 252 and 128; the random rounds above start at three
  // cells and do not meet this case.
  EXPECT_EQ(c.first.colour, (Rgb{255, 0, 4}));
  EXPECT_EQ(c.second.colour, (Rgb{0, 130, 255}));
  EXPECT_EQ(c.first.error + c.second.error, 0u);
  EXPECT_FALSE(ChooseSplit(cells.data(), 1).valid);
}

TEST(ReduceColours, SplitsTheBoxThatGainsMostAndStopsAtTheTarget) {
  Histogram h;
  // Two tight clusters far apart plus a lone colour.
  h.Add(Code(5, 5, 5), 100);
  h.Add(Code(6, 5, 5), 100);
  h.Add(Code(60, 60, 60), 100);
  h.Add(Code(61, 60, 60), 100);
  h.Add(Code(30, 0, 63), 1);
  std::vector<std::string> texts;
  auto report = [&](const char *t, bool first) {
    texts.push_back(std::string(t) + (first ? " first" : ""));
    return false;
  };
  auto two = ReduceColours(h, 2, report);
  ASSERT_EQ(two.size(), 2u);
  // Going from one box to two takes a single split, so there is one report, marked as the first.
  EXPECT_EQ(texts, (std::vector<std::string>{"Reducing the number of colors (1%)... first"}));
  texts.clear();
  auto all = ReduceColours(h, 9, report);
  EXPECT_EQ(all.size(), 5u);  // no split gains anything once every cell has a box
  // Four splits separate the five cells, and a fifth report precedes the attempt that finds
  // nothing to gain. 4 * 100 / 9 + 1 gives its 45, as 0 + 1 gives the opening 1%.
  EXPECT_EQ(texts.back(), "Reducing the number of colors (45%)...");
  EXPECT_TRUE(ReduceColours(Histogram{}, 9, report).empty());
}

// ---- Placement ----------------------------------------------------------------

struct Problem {
  // A placement task: the window of size entries from first on receives the new colours. usage is
  // indexed by palette entry, not by position in the window.
  std::vector<uint8_t> current;
  std::vector<Rgb> colours;
  std::array<uint64_t, 256> usage{};
  uint32_t first, size;
};

Problem RandomProblem(uint32_t seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.current.resize(768);
  for (auto &v : p.current) v = static_cast<uint8_t>(rng() % 4 * 60);  // coarse, so ties happen
  p.first = rng() % 20;
  p.size = 2 + rng() % 12;
  // At most as many colours as window entries, so that each colour can find a place.
  uint32_t k = 1 + rng() % p.size;
  for (uint32_t c = 0; c < k; ++c) {
    p.colours.push_back(Rgb{uint8_t(rng() % 4 * 60), uint8_t(rng() % 4 * 60), uint8_t(rng() % 4 * 60)});
  }
  // About half the entries come out unused. Their cost is 0 at any distance, which brings the tie
  // rules into play.
  for (uint32_t s = 0; s < 256; ++s) p.usage[s] = rng() % 3 == 0 ? 0 : rng() % 4;
  return p;
}

// The rules written plainly, every candidate compared on every step.
struct Key {
  uint64_t cost, usage;
  uint16_t distance;
  uint32_t diff, entry, colour;
};
// Here s counts from the start of the window, so p.first is added for palette and usage. The cost
// is usage times distance.
Key KeyOf(const Problem &p, uint32_t c, uint32_t s) {
  uint16_t d = ColourDistance(p.colours[c].data(), &p.current[3 * (p.first + s)]);
  return Key{p.usage[p.first + s] * d, p.usage[p.first + s], d, uint32_t(std::abs(int(c) - int(s))), s, c};
}
// Settles equal costs: higher usage, then smaller distance, then closer positions, then lower
// entry and colour. A cost of 600 as 3 * 200 goes before 2 * 300.
bool TieBetter(const Key &a, const Key &b) {
  if (a.usage != b.usage) return a.usage > b.usage;
  if (a.distance != b.distance) return a.distance < b.distance;
  if (a.diff != b.diff) return a.diff < b.diff;
  if (a.entry != b.entry) return a.entry < b.entry;
  return a.colour < b.colour;
}
bool Cheaper(const Key &a, const Key &b) { return a.cost != b.cost ? a.cost < b.cost : TieBetter(a, b); }
// Reverses the cost comparison but not the tie order, so it is not the opposite of Cheaper.
bool Dearer(const Key &a, const Key &b) { return a.cost != b.cost ? a.cost > b.cost : TieBetter(a, b); }

// In each step the free colours, or the free entries, find their cheapest partner, and the one
// whose cheapest partner costs most is settled first. If one colour's best cost is 500 and
// another's is 20, the first is placed before its entry can be taken.
std::vector<uint8_t> Reference(const Problem &p, bool dearest_entry_first) {
  const uint32_t k = static_cast<uint32_t>(p.colours.size());
  std::vector<bool> placed(k), taken(p.size);
  std::vector<uint8_t> out = p.current;
  for (uint32_t step = 0; step < k; ++step) {
    bool have = false;
    Key pick{};
    if (!dearest_entry_first) {
      for (uint32_t c = 0; c < k; ++c) {
        if (placed[c]) continue;
        bool found = false;
        Key cheapest{};
        for (uint32_t s = 0; s < p.size; ++s) {
          if (!taken[s] && (!found || Cheaper(KeyOf(p, c, s), cheapest))) cheapest = KeyOf(p, c, s), found = true;
        }
        if (!have || Dearer(cheapest, pick)) pick = cheapest, have = true;
      }
    } else {
      for (uint32_t s = 0; s < p.size; ++s) {
        if (taken[s]) continue;
        bool found = false;
        Key cheapest{};
        for (uint32_t c = 0; c < k; ++c) {
          if (!placed[c] && (!found || Cheaper(KeyOf(p, c, s), cheapest))) cheapest = KeyOf(p, c, s), found = true;
        }
        if (!have || Dearer(cheapest, pick)) pick = cheapest, have = true;
      }
    }
    placed[pick.colour] = true;
    taken[pick.entry] = true;
    // Written to the copy, while KeyOf keeps measuring against p.current. Earlier placements
    // affect later steps only through the placed and taken marks.
    std::copy(p.colours[pick.colour].begin(), p.colours[pick.colour].end(), &out[3 * (p.first + pick.entry)]);
  }
  return out;
}

// Entries that received no colour are at distance 0 and add nothing.
uint64_t ChangeCost(const Problem &p, const std::vector<uint8_t> &candidate) {
  uint64_t total = 0;
  for (uint32_t s = p.first; s < p.first + p.size; ++s) {
    total += p.usage[s] * ColourDistance(&candidate[3 * s], &p.current[3 * s]);
  }
  return total;
}

TEST(PlaceColours, BothAssignmentsFollowTheirRulesAndTheCheaperIsKept) {
  int a_won = 0, b_won = 0, equal = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Problem p = RandomProblem(seed);
    Placement a = AssignDearestColourFirst(p.current.data(), p.first, p.size, p.colours, p.usage);
    Placement b = AssignDearestEntryFirst(p.current.data(), p.first, p.size, p.colours, p.usage);
    ASSERT_EQ(a.palette, Reference(p, false)) << "seed " << seed;
    ASSERT_EQ(b.palette, Reference(p, true)) << "seed " << seed;
    EXPECT_EQ(a.change_cost, ChangeCost(p, a.palette));
    EXPECT_EQ(b.change_cost, ChangeCost(p, b.palette));
    std::vector<uint8_t> placed = p.current;
    PlaceColours(placed.data(), p.first, p.size, p.colours, p.usage);
    // On equal cost the entry-first placement is kept.
    if (b.change_cost <= a.change_cost) {
      EXPECT_EQ(placed, b.palette);
    } else {
      EXPECT_EQ(placed, a.palette);
    }
    if (a.change_cost < b.change_cost) ++a_won;
    if (b.change_cost < a.change_cost) ++b_won;
    // Ties count only when the palettes differ, since identical palettes could not show which one
    // was chosen.
    if (a.change_cost == b.change_cost && a.palette != b.palette) ++equal;
  }
  // The cases above include each way the choice can go.
  EXPECT_GT(a_won, 0);
  EXPECT_GT(b_won, 0);
  EXPECT_GT(equal, 0);
}

TEST(PlaceColours, UnchangedColoursStayPutAndDistanceIsInHundredths) {
  std::vector<uint8_t> current(768, 0);
  current[3 * 4] = 200;  // entry 4 red, used a lot
  std::array<uint64_t, 256> usage{};
  usage[4] = 1000;
  usage[5] = 1;
  std::vector<Rgb> colours = {Rgb{0, 0, 90}, Rgb{200, 0, 0}};
  // The window is entries 3-6. Red already sits in entry 4, so placing it there costs 0, while
  // blue would cost 1000 times its distance; unused entries 3 and 6 take blue for nothing.
  PlaceColours(current.data(), 3, 4, colours, usage);
  EXPECT_EQ(current[3 * 4], 200);
  const uint8_t a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
  EXPECT_EQ(ColourDistance(a, b), 500);
  const uint8_t w[3] = {255, 255, 255};
  // 255 * sqrt(3) is 441.67. In hundredths that largest distance still fits 16 bits.
  EXPECT_EQ(ColourDistance(a, w), 44167);
}

}  // namespace
}  // namespace orv::palette
