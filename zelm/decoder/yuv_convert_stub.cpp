// A plain per-pixel conversion, table for table the arithmetic of the kit's YUV
// blitters; the reader's tests and the fuzz target run through it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "zelm/decoder/yuv_convert.h"

namespace zelm {
namespace {

constexpr uint32_t kSwapRedBlue = 0x10000u;
constexpr uint32_t kGrey = 0x20000u;

struct Tables {
  std::array<int32_t, 256> luma, vr, vg, ug, ub;
  std::array<uint8_t, 256> grey;
};

// Truncating division, as the tables were built.
constexpr int32_t Term(int32_t factor, int32_t v) { return factor * v / 32768; }

constexpr Tables MakeTables() {
  Tables t{};
  for (int32_t i = 0; i < 256; ++i) {
    // Luma is clamped to 16..235 first, so the entries run from 0 to 254: Term(38154, 219) is
    // 8355726 / 32768, cut to 254. With neutral chrominance, white is thus one below the 255 of
    // the grey table.
    t.luma[i] = Term(38154, std::clamp(i, 16, 235) - 16);
    t.vr[i] = Term(52299, i - 128);
    // Taking 128 - i rather than i - 128 makes both green terms fall as the chrominance rises, so
    // Pixel can add them like the others; v = 255 gives 26639 * -127 / 32768 = -103.
    t.vg[i] = Term(26639, 128 - i);
    t.ug[i] = Term(12837, 128 - i);
    t.ub[i] = Term(66101, i - 128);
    t.grey[i] = static_cast<uint8_t>(i <= 16 ? 0 : i >= 235 ? 255 : 255 * (i - 16) / 219);
  }
  return t;
}
constexpr Tables kTables = MakeTables();

inline uint32_t Clamp8(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

// The caller keeps sx and sy inside the planes. With kGrey set, cr and cb are not read and may be
// null.
uint32_t Pixel(const YuvPlanes &p, uint32_t flags, bool with_alpha, uint32_t sx, uint32_t sy) {
  const uint8_t yv = p.y[static_cast<ptrdiff_t>(sy) * p.y_pitch + sx];
  uint32_t rgb;
  if (flags & kGrey) {
    const uint32_t g = kTables.grey[yv];
    rgb = g << 16 | g << 8 | g;
  } else {
    // Columns 4 and 5 of rows 6 and 7 all read the sample at column 2 of row 3.
    const ptrdiff_t c = static_cast<ptrdiff_t>(sy / 2) * p.c_pitch + sx / 2;
    const uint8_t v = p.cr[c], u = p.cb[c];
    const int32_t l = kTables.luma[yv];
    uint32_t r = Clamp8(l + kTables.vr[v]);
    const uint32_t g = Clamp8(l + kTables.vg[v] + kTables.ug[u]);
    uint32_t b = Clamp8(l + kTables.ub[u]);
    if (flags & kSwapRedBlue) {
      r = Clamp8(l + kTables.ub[u]);
      b = Clamp8(l + kTables.vr[v]);
    }
    rgb = r << 16 | g << 8 | b;
  }
  if (with_alpha && p.alpha) rgb |= static_cast<uint32_t>(p.alpha[static_cast<ptrdiff_t>(sy) * p.y_pitch + sx]) << 24;
  return rgb;
}

}  // namespace

void ConvertToRgb32(const YuvPlanes &planes, uint32_t scaling_mode, uint32_t video_flags, bool with_alpha, void *dst,
                    int32_t pitch, uint32_t dst_height, uint32_t x, uint32_t y) {
  if (!dst || dst_height == 0) return;
  const uint32_t mode = scaling_mode & 7;
  const uint32_t xs = mode == 3 || mode == 4 || mode == 5 ? 2 : 1;  // columns per source pixel
  const bool two_rows = mode == 1 || mode == 4;                     // row written twice
  const bool row_gap = mode == 2 || mode == 5 || mode == 6;         // every other destination row
  const uint32_t dst_width = static_cast<uint32_t>(std::abs(pitch) / 4);
  auto *base = static_cast<uint8_t *>(dst);
  // A negative pitch walks back from the last row in memory: with pitch -64 and 10 rows, row 0
  // starts at byte 576 and row 9 at byte 0.
  if (pitch < 0) base += static_cast<ptrdiff_t>(dst_height - 1) * -pitch;
  auto row_at = [&](uint32_t row) {
    return reinterpret_cast<uint32_t *>(base + static_cast<ptrdiff_t>(row) * pitch) + x;
  };
  for (uint32_t sy = 0; sy < planes.height; ++sy) {
    if (mode == 6 && sy % 2) continue;
    // Mode 6 keeps source row 2k at destination row 2k and leaves the odd rows alone.
    const uint32_t first = y + (mode == 6 ? sy : two_rows || row_gap ? 2 * sy : sy);
    const uint32_t copies = two_rows ? 2 : 1;
    for (uint32_t c = 0; c < copies; ++c) {
      const uint32_t row = first + c;
      // A doubled row can be cut in half: when first is the last destination row, one copy is
      // written and the second dropped.
      if (row >= dst_height) break;
      uint32_t *out = row_at(row);
      for (uint32_t sx = 0; sx < planes.width; ++sx) {
        const uint32_t px = Pixel(planes, video_flags, with_alpha, sx, sy);
        // Each copy is tested against the right edge by itself. In mode 3 with x = 10, source
        // column 3 goes to columns 16 and 17, and a width of 17 keeps only the first.
        for (uint32_t k = 0; k < xs; ++k)
          if (x + sx * xs + k < dst_width) out[sx * xs + k] = px;
      }
    }
  }
}

}  // namespace zelm
