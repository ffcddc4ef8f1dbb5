/*
 * Turns pixels into palette indices by table lookup, with exhaustive searches of the palette
 * window filling the tables. The remap table is filled completely in advance, the cache one slot
 * at a time as colours turn up. Only one of them is live at a time: building the remap frees the
 * cache, and setting up the cache marks the remap as gone. The mapping loops themselves never
 * check whether the palette has changed since.
 */
#include "orvutil/picture/palette_mapper.h"

#include <algorithm>
#include <cstdlib>

#include "orvutil/picture/colour_tables.h"

namespace orv::picture {

// The result always has at least one entry, which the searches rely on for their modulo and their
// starting candidate. A window of first 300, count 10 becomes first 255, count 1, and a count of 0
// becomes 1.
PaletteWindow ClampWindow(PaletteWindow window) {
  window.first = std::min<uint32_t>(window.first, 255);
  window.count = std::clamp<uint32_t>(window.count, 1, 256 - window.first);
  return window;
}

uint8_t PaletteMapper::NearestForIndex(uint32_t i, const uint8_t *source, const uint8_t *palette,
                                       PaletteWindow window) {
  window = ClampWindow(window);
  const uint32_t f = window.first, n = window.count;
  const int r = source[3 * i], g = source[3 * i + 1], b = source[3 * i + 2];
  // Start at the same index when it is in the window, so that an unchanged colour keeps
  // its index; go upward and wrap round to the window's start.
  uint32_t start = (i >= f && i < f + n) ? i - f : 0;
  uint32_t best = f + start;
  uint64_t best_score = UINT64_MAX;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t e = f + (start + k) % n;
    int dr = r - palette[3 * e], dg = g - palette[3 * e + 1], db = b - palette[3 * e + 2];
    // The index distance is at most 255, so it can only decide between entries of equal colour
    // distance: squared distance 3 at 10 indices away scores 778 and beats squared distance 4 at
    // the same index, 1024. A score of 0 needs the same colour at the same index, so an exact
    // match elsewhere does not end the search.
    uint64_t score = 256u * static_cast<uint64_t>(dr * dr + dg * dg + db * db) +
                     static_cast<uint64_t>(std::abs(static_cast<int>(i) - static_cast<int>(e)));
    if (score < best_score) {
      best_score = score;
      best = e;
      if (score == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

// Palette components are cut to 6 bits before comparing, so entries that differ only in their low
// two bits tie, and the lowest index wins. code6 must be below kColourCodes6, or the table of
// squares is read out of range.
uint8_t PaletteMapper::NearestForCode6(uint32_t code6, const uint8_t *palette, PaletteWindow window) {
  window = ClampWindow(window);
  const uint32_t r = code6 >> 12, g = (code6 >> 6) & 63, b = code6 & 63;
  uint32_t best = window.first, best_sum = UINT32_MAX;
  for (uint32_t e = window.first; e < window.first + window.count; ++e) {
    uint32_t sum = SquaredDifference6(r, palette[3 * e] >> 2u) + SquaredDifference6(g, palette[3 * e + 1] >> 2u) +
                   SquaredDifference6(b, palette[3 * e + 2] >> 2u);
    if (sum < best_sum) {
      best_sum = sum;
      best = e;
      if (sum == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

void PaletteMapper::BuildRemap(const uint8_t *source_palette, const uint8_t *palette, PaletteWindow window) {
  for (uint32_t i = 0; i < 256; ++i) remap_[i] = NearestForIndex(i, source_palette, palette, window);
  has_remap_ = true;
  // Swapping with an empty vector releases the memory, which clear() need not do; the emptiness
  // also tells MapTrueColour to set the cache up again.
  std::vector<uint16_t>().swap(cache_);
}

void PaletteMapper::ClearCache() {
  if (cache_.empty()) {
    cache_.assign(kColourCodes6, 0);
  } else {
    // Zero can mean unknown because known slots hold 256 or more, even for palette index 0.
    std::fill(cache_.begin(), cache_.end(), 0);
  }
  has_remap_ = false;
}

void PaletteMapper::MapIndexed(const FrameView &frame, Rect rect, uint8_t *out, ptrdiff_t out_pitch) const {
  for (uint32_t y = 0; y < rect.height; ++y) {
    const uint8_t *src = frame.Row(rect.y + y);
    uint8_t *dst = out + static_cast<ptrdiff_t>(y) * out_pitch;
    if (frame.bits == 4) {
      for (uint32_t x = 0; x < rect.width; ++x) {
        // The nibble is chosen by the column in the frame, not in rect: with rect.x = 3 the first
        // pixel is the high nibble of byte 1.
        uint32_t c = rect.x + x;
        dst[x] = remap_[(c & 1) ? src[c >> 1] >> 4 : src[c >> 1] & 0x0F];
      }
    } else {
      for (uint32_t x = 0; x < rect.width; ++x) dst[x] = remap_[src[rect.x + x]];
    }
  }
}

void PaletteMapper::MapTrueColour(const FrameView &frame, Rect rect, const uint8_t *palette, PaletteWindow window,
                                  uint8_t *out, ptrdiff_t out_pitch) {
  // Lookup indexes the cache unchecked, so it must have its full size first. A cache that already
  // exists is used as it stands, whatever palette is passed.
  if (cache_.empty()) ClearCache();
  for (uint32_t y = 0; y < rect.height; ++y) {
    const uint8_t *src = frame.Row(rect.y + y);
    uint8_t *dst = out + static_cast<ptrdiff_t>(y) * out_pitch;
    switch (frame.bits) {
      case 4:
      case 8:
        // Indexed frames normally take the remap table; through the cache they look up
        // their palette colours.
        for (uint32_t x = 0; x < rect.width; ++x) {
          uint32_t c = rect.x + x;
          uint32_t index = frame.bits == 8 ? src[c] : (c & 1) ? src[c >> 1] >> 4 : src[c >> 1] & 0x0Fu;
          const uint8_t *rgb = frame.palette + 3 * index;
          dst[x] = Lookup(ColourCode6(rgb[0] >> 2u, rgb[1] >> 2u, rgb[2] >> 2u), palette, window);
        }
        break;
      case 16:
        for (uint32_t x = 0; x < rect.width; ++x) {
          const uint8_t *p = src + 2 * size_t{rect.x + x};
          // Doubling takes a 5-bit 31 to 62, so white is searched for as 62, 62, 62 rather than
          // 63.
          dst[x] = Lookup(ColourCode6Of555(p[0] | static_cast<uint32_t>(p[1]) << 8), palette, window);
        }
        break;
      case 24:
        for (uint32_t x = 0; x < rect.width; ++x) {
          const uint8_t *p = src + 3 * size_t{rect.x + x};
          dst[x] = Lookup(ColourCode6(p[2] >> 2u, p[1] >> 2u, p[0] >> 2u), palette, window);
        }
        break;
      default:
        for (uint32_t x = 0; x < rect.width; ++x) {
          const uint8_t *p = src + 4 * size_t{rect.x + x};
          dst[x] = Lookup(ColourCode6(p[2] >> 2u, p[1] >> 2u, p[0] >> 2u), palette, window);
        }
        break;
    }
  }
}

}  // namespace orv::picture
