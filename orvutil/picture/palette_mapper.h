// Mapping of frames to 8-bit palette indices.
//
// Indexed frames go through a remap table (one palette entry per source index); deeper
// frames through a lookup cache of nearest entries at 6 bits per component, filled on
// demand, so the nearest-colour search runs once per distinct colour per palette.
// Both search only the palette window [first, first + count).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "orvutil/picture/frame.h"

namespace orv::picture {

struct PaletteWindow {
  uint32_t first = 0;
  uint32_t count = 256;
};

class PaletteMapper {
 public:
  // Rebuilds the remap table from the frame's source palette to palette (256 x red,
  // green, blue); needed when either changed. Frees the lookup cache.
  void BuildRemap(const uint8_t *source_palette, const uint8_t *palette, PaletteWindow window);
  // Forgets the cached lookups and frees the remap table: call it whenever the palette
  // or the window changes.
  void ClearCache();

  // Writes rect of an indexed frame (4 or 8 bits) through the remap table; BuildRemap
  // must have run. out holds rect.height rows of out_pitch bytes.
  void MapIndexed(const FrameView &frame, Rect rect, uint8_t *out, ptrdiff_t out_pitch) const;
  // Writes rect of a 16-, 24- or 32-bit frame through the lookup cache.
  void MapTrueColour(const FrameView &frame, Rect rect, const uint8_t *palette, PaletteWindow window,
                     uint8_t *out, ptrdiff_t out_pitch);

  const std::array<uint8_t, 256> *Remap() const { return has_remap_ ? &remap_ : nullptr; }

  // The searches themselves.
  static uint8_t NearestForIndex(uint32_t index, const uint8_t *source_palette, const uint8_t *palette,
                                 PaletteWindow window);
  static uint8_t NearestForCode6(uint32_t code6, const uint8_t *palette, PaletteWindow window);

 private:
  uint8_t Lookup(uint32_t code6, const uint8_t *palette, PaletteWindow window) {
    uint16_t &slot = cache_[code6];
    if (slot == 0) slot = static_cast<uint16_t>(kCacheKnown + NearestForCode6(code6, palette, window));
    return static_cast<uint8_t>(slot - kCacheKnown);
  }

  static constexpr uint16_t kCacheKnown = 256;
  std::array<uint8_t, 256> remap_{};
  bool has_remap_ = false;
  std::vector<uint16_t> cache_;  // 0 = not known yet, else 256 + palette index
};

// A window that lies inside the 256 entries.
PaletteWindow ClampWindow(PaletteWindow window);

}  // namespace orv::picture
