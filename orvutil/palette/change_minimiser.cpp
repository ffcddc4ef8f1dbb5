/*
 * Assigns new colours to palette entries with two greedy passes and keeps the result that disturbs
 * the screen less. Each pass builds a CostTable against the current palette, remembers the
 * cheapest partner of every candidate and searches again only when that partner has been taken.
 * Finish turns the assignment into a full palette with its total cost. PlaceColours compares the
 * two totals and only then overwrites the caller's palette, since both passes need the old colours
 * to measure against.
 */
#include "orvutil/palette/change_minimiser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::palette {
namespace {

// Costs of every (colour, entry) pair of one placement problem.
struct CostTable {
  uint32_t colours = 0, entries = 0;
  std::vector<uint64_t> cost;     // [colour * entries + entry]
  // Kept beside the cost because an unused entry costs 0 for every colour; the distance can still
  // tell such pairs apart.
  std::vector<uint16_t> distance;
  // Borrowed from the caller, so the table must not outlive the array.
  const std::array<uint64_t, 256> *usage = nullptr;
  uint32_t first = 0;

  CostTable(const uint8_t *current, uint32_t first_entry, uint32_t size, std::span<const Rgb> new_colours,
            const std::array<uint64_t, 256> &use)
      : colours(static_cast<uint32_t>(new_colours.size())), entries(size), usage(&use), first(first_entry) {
    cost.resize(size_t{colours} * entries);
    distance.resize(cost.size());
    for (uint32_t c = 0; c < colours; ++c) {
      for (uint32_t s = 0; s < entries; ++s) {
        uint16_t d = ColourDistance(new_colours[c].data(), current + 3 * (first + s));
        distance[size_t{c} * entries + s] = d;
        // The product is 64-bit: 50 pixels at distance 1000 cost 50000.
        cost[size_t{c} * entries + s] = use[first + s] * d;
      }
    }
  }

  // Orders (colour, entry) pairs: true when a is the cheaper choice. Equal costs go to
  // the larger usage, then the smaller distance, then the smaller difference between
  // colour and entry number (within the window), then the lower entry and colour.
  bool Cheaper(uint32_t ca, uint32_t sa, uint32_t cb, uint32_t sb) const {
    size_t a = size_t{ca} * entries + sa, b = size_t{cb} * entries + sb;
    if (cost[a] != cost[b]) return cost[a] < cost[b];
    return TieBreak(ca, sa, cb, sb);
  }
  // true when a is the dearer of two cheapest choices; ties as above.
  bool Dearer(uint32_t ca, uint32_t sa, uint32_t cb, uint32_t sb) const {
    // Only the cost comparison is reversed from Cheaper; ties keep the same direction, so among
    // equally dear choices the more used entry goes first.
    size_t a = size_t{ca} * entries + sa, b = size_t{cb} * entries + sb;
    if (cost[a] != cost[b]) return cost[a] > cost[b];
    return TieBreak(ca, sa, cb, sb);
  }
  bool TieBreak(uint32_t ca, uint32_t sa, uint32_t cb, uint32_t sb) const {
    size_t a = size_t{ca} * entries + sa, b = size_t{cb} * entries + sb;
    uint64_t ua = (*usage)[first + sa], ub = (*usage)[first + sb];
    // Matters most at cost 0: an exact match on an entry with 500 pixels beats an unused entry, so
    // a colour already on screen stays where it is.
    if (ua != ub) return ua > ub;
    if (distance[a] != distance[b]) return distance[a] < distance[b];
    uint32_t da = static_cast<uint32_t>(std::abs(static_cast<int>(ca) - static_cast<int>(sa)));
    uint32_t db = static_cast<uint32_t>(std::abs(static_cast<int>(cb) - static_cast<int>(sb)));
    if (da != db) return da < db;
    // These last two tests make the order total for distinct pairs, so the outcome does not depend
    // on scan order.
    if (sa != sb) return sa < sb;
    return ca < cb;
  }
};

// Marks "no partner yet"; it is larger than any entry or colour number the loops reach.
constexpr uint32_t kNone = UINT32_MAX;

Placement Finish(const uint8_t *current, uint32_t first, const std::vector<uint32_t> &colour_of_entry,
                 std::span<const Rgb> colours, const std::array<uint64_t, 256> &usage) {
  Placement p;
  p.palette.assign(current, current + 768);
  for (uint32_t s = 0; s < colour_of_entry.size(); ++s) {
    // An entry that received no colour keeps its current one and adds no cost.
    if (colour_of_entry[s] == kNone) continue;
    std::memcpy(&p.palette[3 * (first + s)], colours[colour_of_entry[s]].data(), 3);
    p.change_cost += usage[first + s] * ColourDistance(&p.palette[3 * (first + s)], current + 3 * (first + s));
  }
  return p;
}

}  // namespace

uint16_t ColourDistance(const uint8_t *a, const uint8_t *b) {
  int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  // Components differing by 3, 4 and 0 give 500. The largest result, black against white, is 44167
  // and fits in 16 bits.
  return static_cast<uint16_t>(std::lround(std::sqrt(10000.0 * (dr * dr + dg * dg + db * db))));
}

Placement AssignDearestColourFirst(const uint8_t *current, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                                   const std::array<uint64_t, 256> &usage) {
  CostTable t(current, first, size, colours, usage);
  std::vector<bool> entry_free(size, true), colour_done(t.colours, false);
  std::vector<uint32_t> cheapest(t.colours, kNone), colour_of_entry(size, kNone);
  // Each colour's cheapest free entry stays valid until that entry is taken.
  auto refresh = [&](uint32_t c) {
    uint32_t best = kNone;
    for (uint32_t s = 0; s < size; ++s) {
      // Always starting from the first free entry avoids comparing against kNone, which would
      // index outside the table.
      if (entry_free[s] && (best == kNone || t.Cheaper(c, s, c, best))) best = s;
    }
    cheapest[c] = best;
  };
  for (uint32_t c = 0; c < t.colours; ++c) refresh(c);
  for (uint32_t step = 0; step < t.colours; ++step) {
    uint32_t pick = kNone;
    for (uint32_t c = 0; c < t.colours; ++c) {
      // Relies on size being at least the number of colours: each unplaced colour then still has a
      // free entry, and cheapest is never kNone here.
      if (!colour_done[c] && (pick == kNone || t.Dearer(c, cheapest[c], pick, cheapest[pick]))) pick = c;
    }
    uint32_t entry = cheapest[pick];
    colour_done[pick] = true;
    entry_free[entry] = false;
    colour_of_entry[entry] = pick;
    for (uint32_t c = 0; c < t.colours; ++c) {
      // Taking an entry only removes a choice, so colours that preferred another entry keep a
      // correct answer. The entry must already be marked as taken, or refresh could choose it
      // again.
      if (!colour_done[c] && cheapest[c] == entry) refresh(c);
    }
  }
  return Finish(current, first, colour_of_entry, colours, usage);
}

Placement AssignDearestEntryFirst(const uint8_t *current, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                                  const std::array<uint64_t, 256> &usage) {
  CostTable t(current, first, size, colours, usage);
  std::vector<bool> entry_free(size, true), colour_done(t.colours, false);
  std::vector<uint32_t> cheapest(size, kNone), colour_of_entry(size, kNone);
  // Each free entry's cheapest unplaced colour stays valid until that colour is placed.
  auto refresh = [&](uint32_t s) {
    uint32_t best = kNone;
    for (uint32_t c = 0; c < t.colours; ++c) {
      if (!colour_done[c] && (best == kNone || t.Cheaper(c, s, best, s))) best = c;
    }
    cheapest[s] = best;
  };
  for (uint32_t s = 0; s < size; ++s) refresh(s);
  // One step per colour, not per entry: surplus entries are left at kNone and keep their colours.
  for (uint32_t step = 0; step < t.colours; ++step) {
    uint32_t pick = kNone;
    for (uint32_t s = 0; s < size; ++s) {
      if (entry_free[s] && (pick == kNone || t.Dearer(cheapest[s], s, cheapest[pick], pick))) pick = s;
    }
    uint32_t colour = cheapest[pick];
    colour_done[colour] = true;
    entry_free[pick] = false;
    colour_of_entry[pick] = colour;
    for (uint32_t s = 0; s < size; ++s) {
      // After the last colour is placed, the remaining free entries refresh to kNone, but the loop
      // ends before that is read.
      if (entry_free[s] && cheapest[s] == colour) refresh(s);
    }
  }
  return Finish(current, first, colour_of_entry, colours, usage);
}

void PlaceColours(uint8_t *palette, uint32_t first, uint32_t size, std::span<const Rgb> colours,
                  const std::array<uint64_t, 256> &usage) {
  if (colours.empty()) return;
  Placement a = AssignDearestColourFirst(palette, first, size, colours, usage);
  Placement b = AssignDearestEntryFirst(palette, first, size, colours, usage);
  // Neither pass is always better. Take entries with red 100 and 110, one pixel each, and colours
  // with red 104 and 97. Colour first puts 104 on 100 (400) and pushes 97 to 110 (1300), in all
  // 1700. Entry first puts 104 on 110 (600) and 97 on 100 (300), in all 900, and is chosen.
  const Placement &chosen = b.change_cost <= a.change_cost ? b : a;
  std::memcpy(palette, chosen.palette.data(), 768);
}

}  // namespace orv::palette
