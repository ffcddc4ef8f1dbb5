/*
 * Converts rectangles of the 8-bit display buffer into surface pixels, one source line at a time.
 * Blit clips the rectangle, brings the tables up to date and chooses the pixel type from the
 * surface format; BlitRect then chooses the row kernel from the mode. SetPalette only marks the
 * tables stale, so several palette changes between two blits cost one rebuild.
 */
#include "platform/cpu_features.h"
#include "player/blit/blitter.h"

#include <algorithm>
#include <cstring>

#include "player/blit/rows.h"
#include "player/blit/tables.h"
#include "player/player_texts.h"

namespace orv::blit {
namespace {

namespace display_text = orv::player::display_text;

const char *ModeText(Mode mode) {
  switch (mode) {
    case Mode::k1x: return display_text::kMode1x;
    case Mode::k2x: return display_text::kMode2x;
    case Mode::k2xInterlaced: return display_text::kMode2xInterlaced;
    case Mode::k2xSmoothing: return display_text::kMode2xSmoothing;
  }
  return "";
}

const char *DepthText(SurfaceFormat format) {
  switch (format) {
    case SurfaceFormat::kIndexed8: return display_text::kDepth8;
    case SurfaceFormat::kRgb565:
    case SurfaceFormat::kRgb555: return display_text::kDepth16;
    case SurfaceFormat::kXrgb8888: return display_text::kDepth32;
  }
  return "";
}

template <typename Pixel>
RowKernels<Pixel> Rows(bool simd) {
#if defined(ORV_BLIT_SSE2)
  if (simd) return Sse2Rows<Pixel>();
#else
  (void)simd;
#endif
  return PortableRows<Pixel>();
}

// The pitch counts bytes, so the offset is added to the byte pointer before the cast to Pixel.
// Widening the line number first keeps the product from overflowing an int.
template <typename Pixel>
Pixel *Line(const Destination &d, int line) {
  return reinterpret_cast<Pixel *>(d.pixels + static_cast<ptrdiff_t>(line) * d.pitch);
}

template <typename Pixel>
void BlitRect(Mode mode, bool simd, const Source &s, Rect r, const Destination &d, const Pixel *colour,
              const Pixel *mix) {
  RowKernels<Pixel> rows = Rows<Pixel>(simd);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint8_t *src = s.pixels + static_cast<ptrdiff_t>(y) * s.pitch + r.x;
    switch (mode) {
      case Mode::k1x:
        rows.one(src, r.width, Line<Pixel>(d, y) + r.x, colour);
        break;
      case Mode::k2x: {
        Pixel *top = Line<Pixel>(d, 2 * y) + 2 * r.x;
        rows.doubled(src, r.width, top, colour);
        // The second line is a copy of the finished first one, which saves a second colour lookup.
        // Ten source pixels at 16 bits make 2 * 2 * 10 = 40 bytes.
        std::memcpy(Line<Pixel>(d, 2 * y + 1) + 2 * r.x, top, sizeof(Pixel) * 2 * static_cast<size_t>(r.width));
        break;
      }
      case Mode::k2xInterlaced:
        // Odd destination lines are not written and keep what the surface already held.
        rows.doubled(src, r.width, Line<Pixel>(d, 2 * y) + 2 * r.x, colour);
        break;
      case Mode::k2xSmoothing: {
        // The test is on the source's first line, not the rectangle's, so a rectangle that starts
        // lower down still mixes with the line above it.
        const uint8_t *above = y == 0 ? src : src - s.pitch;
        SmoothRow<Pixel>(src, above, r.x, r.width, Line<Pixel>(d, 2 * y) + 2 * r.x,
                         Line<Pixel>(d, 2 * y + 1) + 2 * r.x, colour, mix);
        break;
      }
    }
  }
}

}  // namespace

int BytesPerPixel(SurfaceFormat format) {
  switch (format) {
    case SurfaceFormat::kIndexed8: return 1;
    case SurfaceFormat::kRgb565:
    case SurfaceFormat::kRgb555: return 2;
    case SurfaceFormat::kXrgb8888: return 4;
  }
  return 1;
}

bool SimdAvailable() {
#if defined(ORV_BLIT_SSE2)
  return (orv::platform::CpuFeatures() & orv::platform::kCpuSse2) != 0;
#else
  return false;
#endif
}

Blitter::Blitter(SurfaceFormat format, Mode mode)
    : format_(format), mode_(mode), simd_(SimdAvailable()), tables_(std::make_unique<Tables>()) {}

Blitter::~Blitter() = default;

void Blitter::SetPalette(const uint8_t *rgb) {
  // An unchanged palette returns early only once the colour table has been built from it. A stale
  // mix table keeps its flag in that case.
  if (std::memcmp(palette_.data(), rgb, palette_.size()) == 0 && !colour_table_stale_) return;
  std::memcpy(palette_.data(), rgb, palette_.size());
  colour_table_stale_ = true;
  mix_table_stale_ = true;
}

void Blitter::UseSimd(bool allowed) { simd_ = allowed && SimdAvailable(); }

std::string Blitter::Description() const {
  std::string text = std::string(DepthText(format_)) + " " + ModeText(mode_);
  // Only the doubling blitters have SIMD versions.
  if (simd_ && (mode_ == Mode::k2x || mode_ == Mode::k2xInterlaced)) text += display_text::kUsingSimd;
  return text;
}

void Blitter::EnsureTables() {
  if (colour_table_stale_) {
    BuildColourTables(format_, palette_.data(), *tables_);
    colour_table_stale_ = false;
  }
  // The mix table has 65,536 entries, so it is built for the smoothing mode alone.
  if (mode_ == Mode::k2xSmoothing && mix_table_stale_) {
    if (format_ == SurfaceFormat::kIndexed8) {
      BuildNearestMixTable(palette_.data(), tables_->mix8);
    } else {
      BuildAverageMixTable(format_, palette_.data(), *tables_);
    }
    mix_table_stale_ = false;
  }
}

void Blitter::Blit(const Source &source, Rect rect, const Destination &destination) {
  // Clipping needs no change to the destination, whose pointer stands for source (0, 0). A
  // rectangle at x = -4 with width 10 becomes columns 0 to 5.
  int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  int x1 = std::min(rect.x + rect.width, source.width), y1 = std::min(rect.y + rect.height, source.height);
  if (x0 >= x1 || y0 >= y1 || !source.pixels || !destination.pixels) return;
  Rect r{x0, y0, x1 - x0, y1 - y0};
  EnsureTables();
  switch (format_) {
    case SurfaceFormat::kIndexed8:
      // Palette indices go to the surface as they are, so there is no colour table to pass; mix8
      // is empty unless smoothing filled it.
      BlitRect<uint8_t>(mode_, simd_, source, r, destination, nullptr, tables_->mix8.data());
      break;
    case SurfaceFormat::kRgb565:
    case SurfaceFormat::kRgb555:
      BlitRect<uint16_t>(mode_, simd_, source, r, destination, tables_->colour16.data(), tables_->mix16.data());
      break;
    case SurfaceFormat::kXrgb8888:
      BlitRect<uint32_t>(mode_, simd_, source, r, destination, tables_->colour32.data(), tables_->mix32.data());
      break;
  }
}

}  // namespace orv::blit
