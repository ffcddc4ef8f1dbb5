// VexToBuffer: attaching the output target, and the 16-bit pixel table.
#include "vex/decoder/target.h"

#include <cstring>

#include "vex/decoder/state.h"

namespace vexor {

// Turns a caller's buffer into the place decoded frames are written to, and keeps a 256-entry
// table of 16-bit pixels for the current palette. VexToBuffer checks the geometry, stores where
// the movie starts and how far apart its rows lie, and sets attached last, so a failed call leaves
// the target detached. It does not build the table: a format change only marks it invalid, and
// RefreshPixels16 rebuilds it when it is invalid or the palette bytes differ.
void RefreshPixels16(Target &t, const uint8_t *palette) {
  if (t.pixels16_valid && std::memcmp(t.pixels16_palette.data(), palette, 768) == 0) return;
  for (int i = 0; i < 256; ++i) {
    uint32_t r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
    // With r=255, g=128, b=8 the 565 form gives 31*2048 + 32*32 + 1 = 64513.
    uint32_t v = t.format == PixelFormat::kRgb565 ? (r / 8) * 2048 + (g / 4) * 32 + b / 8
                                                  : (r / 8) * 1024 + (g / 8) * 32 + b / 8;
    t.pixels16[i] = static_cast<uint16_t>(v);
  }
  std::memcpy(t.pixels16_palette.data(), palette, 768);
  t.pixels16_valid = true;
}

}  // namespace vexor

extern "C" ORV_API uint32_t VexToBuffer(Vex *vex, int32_t left, int32_t top, int32_t pitch,
                                        uint32_t target_height, void *buffer,
                                        uint32_t format_flags) noexcept {
  using namespace vexor;
  if (!vex || !vex->Private) return 0;
  DecoderState &p = *vex->Private;
  Target &t = p.target;
  t.attached = false;
  p.rects = RectIteration{};
  if (!buffer) {
    t.map.Reset();
    return 0;
  }
  PixelFormat format = PixelFormat::kIndex8;
  if ((format_flags & VEX_TARGET_565) == VEX_TARGET_565) format = PixelFormat::kRgb565;
  else if (format_flags & VEX_TARGET_555) format = PixelFormat::kRgb555;
  else if (format_flags & 0x40000000u) return 0;  // not a pixel format
  const uint32_t bytes_per_pixel = format == PixelFormat::kIndex8 ? 1 : 2;

  // The target must hold the whole movie at the given place.
  const VexHeader &h = vex->Header;
  // Widened to 64 bits before adding, so a large left or width cannot wrap round and pass the
  // pitch test.
  uint64_t line_bytes = (static_cast<uint64_t>(static_cast<uint32_t>(left)) + h.Width) * bytes_per_pixel;
  if (left < 0 || top < 0 || pitch <= 0 || line_bytes > static_cast<uint64_t>(pitch) ||
      static_cast<uint64_t>(static_cast<uint32_t>(top)) + h.Height > target_height) {
    return 0;
  }

  // Block counts must stay well inside 32 bits.
  if (static_cast<uint64_t>(h.Width / 4) * (h.Height / 4) > (1u << 28)) return 0;

  if (format != t.format) t.pixels16_valid = false;
  t.format = format;
  t.doubled = (vex->OpenFlags & kOpenLineBits) == VEX_OPEN_DOUBLED;
  t.tall = (vex->OpenFlags & kOpenLineBits) != 0;
  t.vxr4 = p.vxr4;
  t.blocks_per_row = h.Width / 4;
  uint32_t coded_rows = t.tall ? h.Height / 2 : h.Height;
  t.block_rows = coded_rows / 4;
  t.left = left;
  t.top = top;
  vex->LeftOffset = static_cast<uint32_t>(left);
  vex->TopOffset = static_cast<uint32_t>(top);

  // Bottom-up targets hold their last line first.
  ptrdiff_t line_step = pitch;
  uint64_t first_line = static_cast<uint32_t>(top);
  if (format_flags & VEX_TARGET_BOTTOM_UP) {
    // With target_height 480 and top 10 the first line is 469, and each further line lies one
    // pitch lower in memory.
    first_line = target_height - static_cast<uint32_t>(top) - 1;
    line_step = -static_cast<ptrdiff_t>(pitch);
  }
  t.origin = static_cast<uint8_t *>(buffer) + first_line * static_cast<uint64_t>(pitch) +
             static_cast<uint64_t>(left) * bytes_per_pixel;
  t.row_step = t.tall ? 2 * line_step : line_step;
  t.dup_step = line_step;

  // A map that is already big enough is kept. A 640x480 movie that is not tall has 160*120 = 19200
  // blocks, so 1200 groups and 1201 bytes.
  size_t map_bytes = t.map_groups() + 1;
  if (t.map.size() < map_bytes && !t.map.Allocate(map_bytes, &p.memory)) return 0;
  t.attached = true;
  return 1;
}
