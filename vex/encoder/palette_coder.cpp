// Palette chunks. The decoder rebuilds its palette entry by entry from the one it held
// before the frame: "keep" runs (1 byte for up to 128 entries), "copy" runs from any
// place of the held palette (2 bytes for up to 64 entries) and new colours (3 bytes).
// The shortest mix is found by dynamic programming from the last entry backwards.
#include "vex/encoder/palette_coder.h"

#include <algorithm>

namespace vexenc {
namespace {

using vexor::kPaletteCopyCode;
using vexor::kPaletteKeepCode;
using vexor::kPaletteMaxCopy;
using vexor::kPaletteMaxKeep;

constexpr std::array<uint8_t, 256> kNearest6 = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t best = 0;
    for (uint32_t c = 1; c < 64; ++c) {
      const int d = static_cast<int>(Expand6(c)) - static_cast<int>(v);
      const int b = static_cast<int>(Expand6(best)) - static_cast<int>(v);
      if ((d < 0 ? -d : d) < (b < 0 ? -b : b)) best = c;
    }
    t[v] = static_cast<uint8_t>(best);
  }
  return t;
}();

uint32_t Entry(const Palette &p, uint32_t i) {
  return p[3 * i] | (p[3 * i + 1] << 8) | (p[3 * i + 2] << 16);
}

enum class Step : uint8_t { kNew, kKeep, kCopy };

struct Choice {
  Step step = Step::kNew;
  uint16_t count = 1;
  uint8_t source = 0;
};

}  // namespace

uint8_t Nearest6(uint8_t component) { return kNearest6[component]; }

Palette ShownPalette(std::span<const uint8_t, kPaletteBytes> palette) {
  Palette shown{};
  for (int i = 0; i < kPaletteBytes; ++i) shown[i] = Expand6(kNearest6[palette[i]]);
  return shown;
}

std::vector<uint8_t> PaletteChunk(const Palette &held, const Palette &next) {
  if (held == next) return {};
  constexpr uint32_t n = kPaletteEntries;
  std::array<uint32_t, n> h{}, x{};
  for (uint32_t i = 0; i < n; ++i) {
    h[i] = Entry(held, i);
    x[i] = Entry(next, i);
  }
  // match[s] for the current i: how many entries from i on equal the held palette's
  // entries from s on. Built from the end, one row per entry.
  std::array<uint16_t, n + 1> match{}, below{};
  std::array<uint32_t, n + 1> cost{};
  std::array<Choice, n> choice{};
  for (uint32_t i = n; i-- > 0;) {
    for (uint32_t s = 0; s < n; ++s) match[s] = x[i] == h[s] ? static_cast<uint16_t>(below[s + 1] + 1) : 0;
    match[n] = 0;
    Choice best{Step::kNew, 1, 0};
    uint32_t best_cost = 3 + cost[i + 1];
    const uint32_t keep = std::min<uint32_t>(match[i], kPaletteMaxKeep);
    for (uint32_t k = 1; k <= keep; ++k) {
      if (1 + cost[i + k] < best_cost) {
        best_cost = 1 + cost[i + k];
        best = {Step::kKeep, static_cast<uint16_t>(k), 0};
      }
    }
    uint32_t copy = 0, from = 0;
    for (uint32_t s = 0; s < n; ++s) {
      if (match[s] > copy) {
        copy = match[s];
        from = s;
      }
    }
    copy = std::min(copy, kPaletteMaxCopy);
    for (uint32_t k = 1; k <= copy; ++k) {
      if (2 + cost[i + k] < best_cost) {
        best_cost = 2 + cost[i + k];
        best = {Step::kCopy, static_cast<uint16_t>(k), static_cast<uint8_t>(from)};
      }
    }
    cost[i] = best_cost;
    choice[i] = best;
    below = match;
  }

  std::vector<uint8_t> chunk;
  chunk.reserve(4 + cost[0]);
  chunk.push_back(0);  // length in 4-byte units, set below
  for (uint32_t i = 0; i < n;) {
    const Choice c = choice[i];
    switch (c.step) {
      case Step::kKeep:
        chunk.push_back(static_cast<uint8_t>(kPaletteKeepCode | (c.count - 1)));
        break;
      case Step::kCopy:
        chunk.push_back(static_cast<uint8_t>(kPaletteCopyCode | (c.count - 1)));
        chunk.push_back(c.source);
        break;
      case Step::kNew:
        for (int k = 0; k < 3; ++k) chunk.push_back(kNearest6[next[3 * i + k]]);
        break;
    }
    i += c.count;
  }
  while (chunk.size() % 4) chunk.push_back(0);
  chunk[0] = static_cast<uint8_t>(chunk.size() / 4);
  return chunk;
}

}  // namespace vexenc
