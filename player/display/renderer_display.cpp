/*
 * Shows the buffer through one streaming texture of the same size, which the SDL renderer scales
 * into place. The factories construct the object first and then call Init, which creates the
 * renderer and the texture; a failure destroys the half-built object and returns null. After that,
 * Copy converts or copies a clipped rectangle into the texture, and Show draws the whole texture
 * and presents it.
 */
#include "player/display/renderer_display.h"

#include <algorithm>
#include <cstring>

#include "player/display/screen_colors.h"

namespace orv::player {
namespace {

constexpr int kFullScreenWidth = 320;
// The full-screen 320x240 mode keeps at least 204 lines in its buffer.
constexpr int kFullScreen240MinimumLines = 204;

}  // namespace

// The height is passed apart from the request because the 320x240 mode may need more lines than
// the movie has.
RendererDisplay::RendererDisplay(DisplayType type, SDL_Window *window, const DisplayRequest &request,
                                 int height)
    : Display(type, request.movie_width, height, request.output_width, request.output_height, request.true_colour),
      window_(window),
      full_screen_(type != DisplayType::kStandardDibs) {
  origin_x_ = request.origin_x;
  origin_y_ = request.origin_y;
}

// The texture goes before the renderer, since destroying a renderer also frees its textures. This
// also runs for an object whose Init failed, hence the null checks.
RendererDisplay::~RendererDisplay() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (full_screen_) SDL_SetWindowFullscreen(window_, 0);
}

std::unique_ptr<Display> RendererDisplay::CreateWindowed(SDL_Window *window, const DisplayRequest &request) {
  std::unique_ptr<RendererDisplay> display(
      new RendererDisplay(DisplayType::kStandardDibs, window, request, request.movie_height));
  if (!display->Init(0)) return nullptr;
  return display;
}

std::unique_ptr<Display> RendererDisplay::CreateFullScreen(SDL_Window *window, const DisplayRequest &request,
                                                           int screen_height) {
  DisplayType type = screen_height == 240 ? DisplayType::kFullScreen320x240 : DisplayType::kFullScreen320x200;
  int lines = request.movie_height;
  // A 320x200 movie gets a buffer of 204 lines here, while one of 220 lines keeps its 220.
  if (type == DisplayType::kFullScreen320x240) lines = std::max(lines, kFullScreen240MinimumLines);
  DisplayRequest r = request;
  // The output is set to the buffer size, so stretched() is false: the enlargement to the real
  // screen is left to the renderer's logical size.
  r.output_width = request.movie_width;
  r.output_height = lines;
  std::unique_ptr<RendererDisplay> display(new RendererDisplay(type, window, r, lines));
  // The display already exists at this point, so on either early return its destructor takes the
  // window out of full screen again.
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return nullptr;
  if (!display->Init(screen_height)) return nullptr;
  return display;
}

bool RendererDisplay::Init(int logical_height) {
  // SDL allows one renderer per window, so one that is already attached is taken over; the
  // destructor destroys it in either case. Otherwise SDL picks a driver, with the software
  // renderer as the last resort.
  renderer_ = SDL_GetRenderer(window_);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  logical_height_ = logical_height;
  if (logical_height) SDL_RenderSetLogicalSize(renderer_, kFullScreenWidth, logical_height);
  // A true-colour buffer's fourth byte is not coverage: the texture ignores it. (The
  // renderer's own YUV textures are not used: their conversion differs from ours.)
  const uint32_t format = true_colour() ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width_, height_);
  return texture_ != nullptr;
}

void RendererDisplay::Copy(const BufferRect &rect) {
  // Clips the rectangle to the buffer: x = -4 with width 10 leaves columns 0 to 5. An empty result
  // is dropped before the texture is locked.
  int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  int x1 = std::min(rect.x + rect.width, width_), y1 = std::min(rect.y + rect.height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  if (true_colour()) {
    CopyRows(x0, y0, x1, y1);
    return;
  }
  // The lookup table is rebuilt at the first copy after a palette change, not for each copy. Red
  // 255, green 128, blue 0 becomes 0xFFFF8000.
  if (colours_stale_) {
    for (int i = 0; i < 256; ++i)
      colours_[i] = 0xFF000000u | (palette_[3 * i] << 16) | (palette_[3 * i + 1] << 8) | palette_[3 * i + 2];
    colours_stale_ = false;
  }
  SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
  void *pixels = nullptr;
  int pitch = 0;
  // The locked memory starts at the corner of area, so destination rows count from y - y0. It is
  // write-only and may hold anything, so each pixel of the area has to be written.
  if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;
  for (int y = y0; y < y1; ++y) {
    const uint8_t *src = bits_.data() + static_cast<size_t>(y) * pitch_ + x0;
    auto *dst = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + static_cast<size_t>(y - y0) * pitch);
    for (int x = 0; x < x1 - x0; ++x) dst[x] = colours_[src[x]];
  }
  SDL_UnlockTexture(texture_);
}

void RendererDisplay::CopyRows(int x0, int y0, int x1, int y1) {
  SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
  void *pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  for (int y = y0; y < y1; ++y)
    std::memcpy(static_cast<uint8_t *>(pixels) + static_cast<size_t>(y - y0) * pitch,
                bits_.data() + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x0) * 4, bytes);
  SDL_UnlockTexture(texture_);
}

void RendererDisplay::Show() {
  // The whole target is cleared first, because its contents are undefined after a present and the
  // output may not cover it. This leaves black borders.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect out{origin_x_, origin_y_, output_width_, output_height_};
  if (full_screen_) {
    out = {(kFullScreenWidth - width_) / 2, (logical_height_ - height_) / 2, width_, height_};
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &out);
  SDL_RenderPresent(renderer_);
}

uint32_t RendererDisplay::ScreenColors() const { return ScreenColorsOf(window_); }

}  // namespace orv::player
