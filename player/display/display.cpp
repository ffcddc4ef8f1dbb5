/*
 * Turns a display request into a working display and holds the buffer and palette that both kinds
 * of display share. Create fills in and checks the request, then hands it to RendererDisplay or
 * SurfaceDisplay; null means that the type cannot be used. Pixels written to the buffer reach the
 * window in two steps, Copy for a rectangle and then Show, and Repaint does both for the whole
 * buffer.
 */
#include "player/display/display.h"

#include <algorithm>
#include <cstring>

#include "player/display/renderer_display.h"
#include "player/display/surface_display.h"
#include "player/player_texts.h"

namespace orv::player {
namespace {

constexpr int kPitchMultiple = 8;
constexpr int kFullScreenWidth = 320;

bool FitsFullScreen(const DisplayRequest &r, int screen_height) {
  // An output side of 0 stands for the movie's own size, so it does not count as stretching.
  bool stretched = (r.output_width && r.output_width != r.movie_width) ||
                   (r.output_height && r.output_height != r.movie_height);
  return r.movie_width <= kFullScreenWidth && r.movie_height <= screen_height && !stretched;
}

}  // namespace

const char *DisplayTypeName(DisplayType type) {
  switch (type) {
    case DisplayType::kAutomatic: return display_text::kAutomatic;
    case DisplayType::kFullScreen320x240: return display_text::kFullScreen320x240;
    case DisplayType::kFullScreen320x200: return display_text::kFullScreen320x200;
    case DisplayType::kFullScreenDirect: return display_text::kFullScreenDirect;
    case DisplayType::kStandardDibs: return display_text::kStandardDibs;
    case DisplayType::kDibSection: return display_text::kDibSection;
  }
  return "";
}

// The pitch rounds the width up to a multiple of 8 pixels before it is turned into bytes: width
// 321 gives 328 bytes with a palette and 1312 in true colour. Rows must therefore be stepped by
// pitch_, not by width_.
Display::Display(DisplayType type, int width, int height, int output_width, int output_height, bool true_colour)
    : type_(type),
      bytes_per_pixel_(true_colour ? 4 : 1),
      width_(width),
      height_(height),
      pitch_((width + kPitchMultiple - 1) / kPitchMultiple * kPitchMultiple * bytes_per_pixel_),
      output_width_(output_width),
      output_height_(output_height),
      bits_(static_cast<size_t>(pitch_) * static_cast<size_t>(height), 0) {}

// Reads 768 bytes from rgb. Pixels already copied keep their old colours until they are copied
// again.
void Display::SetPalette(const uint8_t *rgb) {
  std::memcpy(palette_.data(), rgb, palette_.size());
  PaletteChanged();
}

void Display::Repaint() {
  Copy({0, 0, width_, height_});
  Show();
}

void Display::Clear(uint8_t index) { std::fill(bits_.begin(), bits_.end(), true_colour() ? 0 : index); }

std::unique_ptr<Display> Display::Create(SDL_Window *window, const DisplayRequest &request) {
  if (!window || request.movie_width <= 0 || request.movie_height <= 0) return nullptr;
  DisplayRequest r = request;
  if (r.output_width <= 0) r.output_width = r.movie_width;
  if (r.output_height <= 0) r.output_height = r.movie_height;
  // Checked after the defaults are filled in, so both sizes are final. With sides up to 16384 the
  // pitch is at most 65536 bytes, well inside an int.
  if (std::max({r.movie_width, r.movie_height, r.output_width, r.output_height}) > kMaxOutputSide) return nullptr;
  r.origin_x = std::clamp(r.origin_x, 0, kMaxOutputSide);
  r.origin_y = std::clamp(r.origin_y, 0, kMaxOutputSide);

  switch (r.type) {
    case DisplayType::kFullScreen320x240:
      if (!FitsFullScreen(r, 240)) return nullptr;
      return RendererDisplay::CreateFullScreen(window, r, 240);
    case DisplayType::kFullScreen320x200:
      if (!FitsFullScreen(r, 200)) return nullptr;
      return RendererDisplay::CreateFullScreen(window, r, 200);
    case DisplayType::kFullScreenDirect:
      return nullptr;  // no direct access to video memory here
    case DisplayType::kStandardDibs:
      return RendererDisplay::CreateWindowed(window, r);
    case DisplayType::kDibSection:
      return SurfaceDisplay::Create(window, r);
    case DisplayType::kAutomatic:
      // The surface comes first; the renderer is tried only when the surface display could not be
      // made.
      if (auto display = SurfaceDisplay::Create(window, r)) return display;
      return RendererDisplay::CreateWindowed(window, r);
  }
  return nullptr;
}

}  // namespace orv::player
