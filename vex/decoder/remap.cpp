// VexRemapColors: decoded indices that refer to another palette.
#include <array>
#include <cstdint>

#include "vex/decoder/state.h"

namespace vexor {
namespace {

struct Rgb {
  int r, g, b;
};

// Reads the target palette in its layout: bit 2 four bytes per entry (bit 3: colours
// from byte 1), bit 1 red and blue swapped, bit 0 every offset doubled.
class PaletteView {
 public:
  PaletteView(const uint8_t *data, uint32_t layout) : data_(data) {
    // Bit 3 counts only together with bit 2. With layout 12, entry 2 starts at byte 2 * 4 + 1 = 9;
    // with bit 0 as well the offsets double and its colours lie at 18, 20 and 22.
    stride_ = (layout & 4) ? 4 : 3;
    first_ = ((layout & 4) && (layout & 8)) ? 1 : 0;
    swap_ = (layout & 2) != 0;
    scale_ = (layout & 1) ? 2 : 1;
  }
  Rgb At(uint32_t i) const {
    const uint8_t *e = data_ + static_cast<size_t>(i) * stride_ * scale_ + first_ * scale_;
    int c0 = e[0], c1 = e[scale_], c2 = e[2 * scale_];
    return swap_ ? Rgb{c2, c1, c0} : Rgb{c0, c1, c2};
  }

 private:
  const uint8_t *data_;
  uint32_t stride_, first_, scale_;
  bool swap_;
};

int Distance(const Rgb &a, const Rgb &b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace
}  // namespace vexor

extern "C" ORV_API void VexRemapColors(Vex *vex, const void *palette, uint32_t entry_count,
                                       uint32_t layout_flags, uint32_t excluded_index) noexcept {
  using namespace vexor;
  if (!vex || !vex->Private || !palette) return;
  DecoderState &p = *vex->Private;
  // Decoded indices are bytes, so entries past the first 256 could not be named.
  uint32_t count = entry_count > 256 ? 256 : entry_count;
  if (count == 0) return;
  PaletteView target(static_cast<const uint8_t *>(palette), layout_flags);
  std::array<uint8_t, 256> map{};
  for (uint32_t i = 0; i < 256; ++i) {
    if (i == excluded_index) {
      map[i] = static_cast<uint8_t>(i);
      continue;
    }
    Rgb want{vex->Palette[i * 3], vex->Palette[i * 3 + 1], vex->Palette[i * 3 + 2]};
    // The search starts at the colour's own index, wrapped into a short palette, so a colour keeps
    // its place when it can.
    uint32_t start = i % count;
    Rgb at = target.At(start);
    // A match here means equal after dropping the low two bits: 100 and 103 agree (both give 25),
    // 103 and 104 do not. It spares the full search.
    if (start != excluded_index && at.r / 4 == want.r / 4 && at.g / 4 == want.g / 4 &&
        at.b / 4 == want.b / 4) {
      map[i] = static_cast<uint8_t>(start);
      continue;
    }
    int best = -1;
    uint32_t best_index = start;
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t j = (start + k) % count;
      if (j == excluded_index) continue;
      int d = Distance(target.At(j), want);
      // On a tie the first entry met wins, counting up from start and around.
      if (best < 0 || d < best) {
        best = d;
        best_index = j;
        if (d == 0) break;
      }
    }
    map[i] = static_cast<uint8_t>(best_index);
  }

  std::array<bool, 256> used = p.trees.UsedColors();
  bool moves = false;
  for (uint32_t i = 0; i < 256; ++i) moves |= used[i] && map[i] != i;
  // A map that moves no used colour is still applied when an earlier remap is in force, because it
  // has to replace that one.
  if (!moves && !p.remap_in_force) return;
  p.trees.ApplyColorMap(&map);
  p.color_map = map;
  p.remap_in_force = moves;
}
