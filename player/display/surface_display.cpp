/*
 * Draws the buffer on the SDL window surface by one of three routes, which Create picks once from
 * the surface format, the scale and the request. Palette pixels go through the blitter, and
 * true-colour rows are copied straight to the surface; whatever neither can handle goes to a
 * 32-bit shadow surface that SDL scales. The two direct routes write to the window surface in Copy
 * and queue rectangles in pending_, while the shadow route only sets shadow_dirty_. Show then
 * finishes whichever kind of work is waiting.
 */
#include "player/display/surface_display.h"

#include <algorithm>
#include <cstring>

#include "player/display/screen_colors.h"
#include "player/player_texts.h"

namespace orv::player {
namespace {

// A format without a blitter gives nullopt, which sends Create to the shadow surface.
std::optional<blit::SurfaceFormat> BlitterFormat(uint32_t sdl_format) {
  switch (sdl_format) {
    case SDL_PIXELFORMAT_INDEX8: return blit::SurfaceFormat::kIndexed8;
    case SDL_PIXELFORMAT_RGB565: return blit::SurfaceFormat::kRgb565;
    case SDL_PIXELFORMAT_RGB555: return blit::SurfaceFormat::kRgb555;
    // These two differ only in the meaning of the top byte; red, green and blue sit in the same
    // places.
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888: return blit::SurfaceFormat::kXrgb8888;
    default: return std::nullopt;
  }
}

// Smoothing wins when both doubling options are set, and at 1x neither has an effect.
blit::Mode BlitterMode(const DisplayRequest &r, int scale) {
  if (scale == 1) return blit::Mode::k1x;
  if (r.smoothing) return blit::Mode::k2xSmoothing;
  if (r.interlaced) return blit::Mode::k2xInterlaced;
  return blit::Mode::k2x;
}

}  // namespace

SurfaceDisplay::SurfaceDisplay(SDL_Window *window, const DisplayRequest &request)
    : Display(DisplayType::kDibSection, request.movie_width, request.movie_height, request.output_width,
              request.output_height, request.true_colour),
      window_(window) {
  origin_x_ = request.origin_x;
  origin_y_ = request.origin_y;
}

// Only the shadow is owned here. The window surface belongs to SDL and must not be freed.
SurfaceDisplay::~SurfaceDisplay() {
  if (shadow_) SDL_FreeSurface(shadow_);
}

std::unique_ptr<Display> SurfaceDisplay::Create(SDL_Window *window, const DisplayRequest &request) {
  std::unique_ptr<SurfaceDisplay> display(new SurfaceDisplay(window, request));
  // The surface is a plain framebuffer that the player's blitters fill. Left to itself,
  // SDL puts an OpenGL texture behind it on X11, which adds an upload per frame and,
  // without a graphics card, a software rasteriser's threads: several times the cost
  // of handing the pixels to the X server through shared memory. A setting of the
  // user's own (the environment variable) still wins.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Must come after the hint, which SDL reads when it sets up the window's framebuffer.
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (!surface) return nullptr;
  const DisplayRequest &r = request;
  // Both sides must agree on the factor: 320x200 shown at 640x400 gives 2, but at 640x200 it gives
  // 0.
  if (r.output_width == r.movie_width && r.output_height == r.movie_height) {
    display->scale_ = 1;
  } else if (r.output_width == 2 * r.movie_width && r.output_height == 2 * r.movie_height) {
    display->scale_ = 2;
  } else {
    display->scale_ = 0;  // any other size: SDL scales
  }
  auto format = BlitterFormat(surface->format->format);
  if (r.true_colour) {
    // Rows can be copied unchanged only at 1x and onto a surface with the same 32-bit layout. In
    // every other case the shadow takes them and SDL converts or scales.
    display->direct_rows_ =
        !r.no_direct_draw && display->scale_ == 1 && format == blit::SurfaceFormat::kXrgb8888;
    if (!display->direct_rows_) {
      // No alpha in the shadow: the fourth byte of the pixels is not coverage.
      display->shadow_ = SDL_CreateRGBSurfaceWithFormat(0, display->width_, display->height_, 32,
                                                        SDL_PIXELFORMAT_RGB888);
      if (!display->shadow_) return nullptr;
    }
  } else if (!r.no_direct_draw && display->scale_ != 0 && format) {
    // scale_ is 1 or 2 whenever a blitter exists, and Copy relies on that when it divides by it.
    display->blitter_.emplace(*format, BlitterMode(r, display->scale_));
    display->blitter_->UseSimd(r.allow_simd);
  } else {
    // Reached when the own blitters are refused, the scale is neither 1 nor 2, or the surface
    // format has no blitter.
    display->shadow_ = SDL_CreateRGBSurfaceWithFormat(0, display->width_, display->height_, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    if (!display->shadow_) return nullptr;
  }
  return display;
}

void SurfaceDisplay::Copy(const BufferRect &rect) {
  int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  int x1 = std::min(rect.x + rect.width, width_), y1 = std::min(rect.y + rect.height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  // Fetched anew for each copy, because resizing the window makes an earlier surface pointer
  // invalid.
  SDL_Surface *surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
  if (true_colour()) {
    if (!direct_rows_) {
      CopyRows(area, static_cast<uint8_t *>(shadow_->pixels), shadow_->pitch);
      shadow_dirty_ = true;
      return;
    }
    // Cuts the rectangle to what the surface can hold behind the origin. With a surface 300 wide,
    // origin 0 and columns 100 to 319, fit_w is 200.
    const int fit_w = std::min(x1, surface->w - origin_x_) - x0;
    const int fit_h = std::min(y1, surface->h - origin_y_) - y0;
    if (fit_w <= 0 || fit_h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Points at the place of buffer pixel (0, 0), not at the corner of the rectangle; CopyRows
    // adds the rectangle's own offset.
    uint8_t *origin = static_cast<uint8_t *>(surface->pixels) + static_cast<ptrdiff_t>(origin_y_) * surface->pitch +
                      origin_x_ * 4;
    CopyRows({x0, y0, fit_w, fit_h}, origin, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    pending_.push_back({origin_x_ + x0, origin_y_ + y0, fit_w, fit_h});
    return;
  }
  if (!blitter_) {
    CopyThroughSdl(area);
    return;
  }
  // The surface may be smaller than the output while the window is being resized.
  int fit_w = std::min(x1, (surface->w - origin_x_) / scale_) - x0;
  // The limit is in buffer pixels, so the room on the surface is divided by the scale: 500 lines
  // at 2x take 250 buffer lines.
  int fit_h = std::min(y1, (surface->h - origin_y_) / scale_) - y0;
  if (fit_w <= 0 || fit_h <= 0) return;
  // A new palette takes effect at the next copy. An indexed surface has a palette of its own,
  // which must get the same colours as the blitter.
  if (palette_stale_) {
    blitter_->SetPalette(palette_.data());
    if (surface->format->palette) {
      SDL_Color colours[256];
      for (int i = 0; i < 256; ++i)
        colours[i] = {palette_[3 * i], palette_[3 * i + 1], palette_[3 * i + 2], 255};
      SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    }
    palette_stale_ = false;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  blit::Source source{bits_.data(), pitch_, width_, height_};
  uint8_t *origin = static_cast<uint8_t *>(surface->pixels) + static_cast<ptrdiff_t>(origin_y_) * surface->pitch +
                    origin_x_ * surface->format->BytesPerPixel;
  blit::Destination destination{origin, surface->pitch};
  blitter_->Blit(source, {x0, y0, fit_w, fit_h}, destination);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // Queued in window pixels: at 2x with origin 0, the buffer rectangle (10, 20) of 30x40 becomes
  // (20, 40) of 60x80.
  pending_.push_back({origin_x_ + x0 * scale_, origin_y_ + y0 * scale_, fit_w * scale_, fit_h * scale_});
}

void SurfaceDisplay::CopyRows(const SDL_Rect &area, uint8_t *to, int to_pitch) {
  const size_t bytes = static_cast<size_t>(area.w) * 4;
  // Source and target use the same coordinates, so the pointer to must stand for buffer pixel (0,
  // 0).
  for (int y = area.y; y < area.y + area.h; ++y)
    std::memcpy(to + static_cast<ptrdiff_t>(y) * to_pitch + area.x * 4,
                bits_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(area.x) * 4, bytes);
}

void SurfaceDisplay::CopyThroughSdl(const SDL_Rect &area) {
  auto *pixels = static_cast<uint8_t *>(shadow_->pixels);
  for (int y = area.y; y < area.y + area.h; ++y) {
    const uint8_t *src = bits_.data() + static_cast<size_t>(y) * pitch_;
    auto *dst = reinterpret_cast<uint32_t *>(pixels + static_cast<size_t>(y) * shadow_->pitch);
    for (int x = area.x; x < area.x + area.w; ++x) {
      const uint8_t *c = &palette_[3 * src[x]];
      // The top byte is set to opaque because SDL blends surfaces that have an alpha channel by
      // default; with 0 there the pixels would not show.
      dst[x] = 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
    }
  }
  shadow_dirty_ = true;  // scaled onto the surface once, by Show
}

void SurfaceDisplay::Show() {
  // The whole shadow is scaled even after a small copy, but only once for however many copies came
  // before. pending_ stays empty on this route, so returning early leaves nothing behind.
  if (shadow_dirty_) {
    shadow_dirty_ = false;
    SDL_Surface *surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    SDL_Rect whole_out{origin_x_, origin_y_, output_width_, output_height_};
    SDL_BlitScaled(shadow_, nullptr, surface, &whole_out);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // With nothing copied since the last call there is nothing to update. Clearing the list
  // afterwards keeps old rectangles from being sent again.
  if (pending_.empty()) return;
  SDL_UpdateWindowSurfaceRects(window_, pending_.data(), static_cast<int>(pending_.size()));
  pending_.clear();
}

std::string SurfaceDisplay::Description() const {
  std::string text = DisplayTypeName(type_);
  auto accelerated = [&text](const std::string &blitter) {
    text += std::string(display_text::kAcceleratedOpen) + blitter + std::string(display_text::kAcceleratedClose);
  };
  // At most one of these two applies, since the blitter serves palette buffers and direct rows
  // serve true colour. On the shadow route the type name stands alone.
  if (blitter_) accelerated(blitter_->Description());
  if (direct_rows_) accelerated(std::string(display_text::kDepth32) + " " + display_text::kMode1x);
  return text;
}

// An RGB565 window gives 65536.
uint32_t SurfaceDisplay::ScreenColors() const { return ScreenColorsOf(window_); }

}  // namespace orv::player
