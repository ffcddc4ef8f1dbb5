/*
 * Builds the lookup tables that the row kernels index by palette entry or by pair of entries.
 * Colour tables hold each entry packed for the surface. Mix tables hold a blend for each pair at a
 * * 256 + b: 8-bit surfaces need an existing palette index, found through RedOrder's search, while
 * the deeper ones store the averaged colour itself.
 */
#include "player/blit/tables.h"

#include <algorithm>
#include <numeric>

namespace orv::blit {
namespace {

constexpr int kEntries = 256;

uint32_t PackXrgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

uint32_t SurfacePixel(SurfaceFormat format, uint32_t r, uint32_t g, uint32_t b) {
  switch (format) {
    case SurfaceFormat::kRgb565: return ToRgb565(r, g, b);
    case SurfaceFormat::kRgb555: return ToRgb555(r, g, b);
    case SurfaceFormat::kXrgb8888: return PackXrgb(r, g, b);
    // An indexed surface has no packed colour; its table entries become 0 and 8-bit blits do not
    // use them.
    case SurfaceFormat::kIndexed8: break;
  }
  return 0;
}

// Palette entries sorted by red (stable, so equal reds keep index order), for the
// nearest-colour search that starts near the target's red and widens outwards.
struct RedOrder {
  // Maps a position in red order back to the palette index; the other arrays are in the same
  // order.
  std::array<uint8_t, kEntries> index{};
  std::array<int, kEntries> red{};
  std::array<int, kEntries> green{};
  std::array<int, kEntries> blue{};

  explicit RedOrder(const uint8_t *rgb) {
    std::array<int, kEntries> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rgb[3 * a] < rgb[3 * b]; });
    for (int k = 0; k < kEntries; ++k) {
      index[k] = static_cast<uint8_t>(order[k]);
      red[k] = rgb[3 * order[k]];
      green[k] = rgb[3 * order[k] + 1];
      blue[k] = rgb[3 * order[k] + 2];
    }
  }

  int Distance(int k, int r, int g, int b) const {
    int dr = red[k] - r, dg = green[k] - g, db = blue[k] - b;
    return dr * dr + dg * dg + db * db;
  }

  // The nearest entry; among equally near ones the first in red order. The search
  // walks outwards from the target's red and stops on each side once the red
  // difference alone exceeds the best distance, which gives the same answer as
  // trying every entry in order.
  uint8_t Nearest(int r, int g, int b) const {
    // The first entry whose red is at least r. When every red is smaller this is 256, the upward
    // loop does nothing and the downward one starts at 255.
    int start = static_cast<int>(std::lower_bound(red.begin(), red.end(), r) - red.begin());
    // The largest possible distance is 3 * 255 * 255 = 195,075, so the first entry considered
    // always replaces this start value and best_k becomes a valid position.
    int best_k = -1, best = 1 << 30;
    auto consider = [&](int k) {
      int d = Distance(k, r, g, b);
      // The downward walk meets lower positions after higher ones, so a tie has to compare
      // positions for the first in red order to win.
      if (d < best || (d == best && k < best_k)) {
        best = d;
        best_k = k;
      }
    };
    for (int k = start; k < kEntries; ++k) {
      int dr = red[k] - r;
      if (dr * dr > best) break;
      consider(k);
    }
    for (int k = start - 1; k >= 0; --k) {
      int dr = red[k] - r;
      // The comparison is strict because an entry whose red difference equals the best distance
      // can still tie, and on this side a tie wins.
      if (dr * dr > best) break;
      consider(k);
    }
    return index[best_k];
  }
};

}  // namespace

uint16_t ToRgb565(uint32_t r, uint32_t g, uint32_t b) {
  // For example (255, 128, 64) gives 31, 32 and 8, packed as 0xFC08.
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

uint16_t ToRgb555(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void BuildColourTables(SurfaceFormat format, const uint8_t *rgb, Tables &tables) {
  for (int i = 0; i < kEntries; ++i) {
    uint32_t pixel = SurfacePixel(format, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    // Both tables are filled for any format; for a 32-bit surface the 16-bit one holds only
    // cut-off values that its blits do not read.
    tables.colour16[i] = static_cast<uint16_t>(pixel);
    tables.colour32[i] = pixel;
  }
}

void BuildNearestMixTable(const uint8_t *rgb, std::vector<uint8_t> &mix) {
  mix.resize(kEntries * kEntries);
  RedOrder order(rgb);
  for (int a = 0; a < kEntries; ++a) {
    // Set directly because a palette with repeated colours could make the search return another
    // index of the same colour.
    mix[a * kEntries + a] = static_cast<uint8_t>(a);
    // The average does not depend on the order of the pair, so one search fills both entries:
    // 32,640 searches for the whole table.
    for (int b = a + 1; b < kEntries; ++b) {
      int r = (rgb[3 * a] + rgb[3 * b]) / 2;
      int g = (rgb[3 * a + 1] + rgb[3 * b + 1]) / 2;
      int bl = (rgb[3 * a + 2] + rgb[3 * b + 2]) / 2;
      uint8_t nearest = order.Nearest(r, g, bl);
      mix[a * kEntries + b] = nearest;
      mix[b * kEntries + a] = nearest;
    }
  }
}

void BuildAverageMixTable(SurfaceFormat format, const uint8_t *rgb, Tables &tables) {
  bool wide = format == SurfaceFormat::kXrgb8888;
  if (wide) {
    tables.mix32.resize(kEntries * kEntries);
  } else {
    tables.mix16.resize(kEntries * kEntries);
  }
  for (int a = 0; a < kEntries; ++a) {
    for (int b = 0; b < kEntries; ++b) {
      // Halving first keeps the sum within 8 bits: 255 and 255 give 254, 255 and 1 give 127.
      uint32_t r = (rgb[3 * a] >> 1) + (rgb[3 * b] >> 1);
      uint32_t g = (rgb[3 * a + 1] >> 1) + (rgb[3 * b + 1] >> 1);
      uint32_t bl = (rgb[3 * a + 2] >> 1) + (rgb[3 * b + 2] >> 1);
      uint32_t pixel = SurfacePixel(format, r, g, bl);
      if (wide) {
        tables.mix32[a * kEntries + b] = pixel;
      } else {
        tables.mix16[a * kEntries + b] = static_cast<uint16_t>(pixel);
      }
    }
  }
}

}  // namespace orv::blit
