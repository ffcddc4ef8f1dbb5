#include "player/display_setup.h"

#include <algorithm>

#include "player/window_style.h"

namespace orv::player {
namespace {

constexpr uint8_t kProgressColour[3] = {166, 202, 240};

DisplayType RequestedType(uint32_t window_flags) {
  uint32_t v = window_flags & window_flag::kDisplayTypeMask;
  if (v <= window_flag::kDisplayTypeBase || v > window_flag::kDisplayTypeBase + 4) return DisplayType::kAutomatic;
  switch (v - window_flag::kDisplayTypeBase) {
    case 1: return DisplayType::kFullScreen320x240;
    // Without /B the direct-video-memory type was asked for; there is no such memory
    // here, and the full-screen 320x200 display shows the same picture.
    case 2: return DisplayType::kFullScreen320x200;
    case 3: return DisplayType::kStandardDibs;
    default: return DisplayType::kDibSection;
  }
}

// Any switch value is taken; a size beyond what a display can be is held just past
// that limit, so that the display refuses it rather than the product overflowing.
int Stretched(int32_t setting, int movie, int screen) {
  if (setting == 0) return movie;
  if (setting == -1) return screen;
  const int64_t size = setting < 0 ? int64_t{movie} * -int64_t{setting} : setting;
  return static_cast<int>(std::min<int64_t>(size, kMaxOutputSide + 1));
}

Extent OutputSize(const Settings &settings, const PlayerWindow &window, int movie_width, int movie_height) {
  const Extent screen = window.ScreenSize().value_or(Extent{movie_width, movie_height});
  const int screen_w = screen.width, screen_h = screen.height;
  return {Stretched(settings.stretch_width, movie_width, screen_w),
          Stretched(settings.stretch_height, movie_height, screen_h)};
}

DisplayRequest RequestFor(const Settings &settings, const PlayerWindow &window, int width, int height,
                          bool true_colour) {
  DisplayRequest r;
  r.true_colour = true_colour;
  r.type = RequestedType(settings.window_flags);
  r.no_direct_draw = (settings.window_flags & window_flag::kNoDirectDraw) == window_flag::kNoDirectDraw;
  r.smoothing = (settings.window_flags & window_flag::kSmoothing) != 0;
  r.interlaced = (settings.window_flags & window_flag::kInterlacedDoubling) != 0;
  r.allow_simd = !settings.no_mmx;
  r.movie_width = width;
  r.movie_height = height;
  Extent out = OutputSize(settings, window, width, height);
  r.output_width = out.width;
  r.output_height = out.height;
  if (const auto &screen = window.display_mode()) {
    // The window is the whole screen of the mode: the picture goes where the window
    // would have gone (centred unless /X, /Y say otherwise).
    const Point place = ClientPosition(settings.x, settings.y, *screen, out, {0, 0});
    r.origin_x = place.x;
    r.origin_y = place.y;
  }
  return r;
}

}  // namespace

bool PrepareDisplay(const Settings &settings, PlayerWindow &window, std::unique_ptr<Display> &display,
                    const MovieSource &movie) {
  const int width = settings.sound_only ? kSoundOnlyWidth : movie.width();
  const int height = settings.sound_only ? kSoundOnlyHeight : movie.height();
  DisplayRequest request = RequestFor(settings, window, width, height, !settings.sound_only && movie.true_colour());
  if (display && display->Fits(width, height) && display->true_colour() == request.true_colour &&
      display->output_width() == request.output_width &&
      display->output_height() == request.output_height) {
    if (!(settings.window_flags & window_flag::kKeepBuffer)) display->Clear(0);
    return true;
  }
  display.reset();
  if (std::max(request.output_width, request.output_height) > kMaxOutputSide) return false;
  window.Present({request.output_width, request.output_height});
  display = Display::Create(window.sdl_window(), request);
  if (!display) return false;
  if (settings.sound_only) {
    uint8_t rgb[768] = {};
    std::copy(std::begin(kProgressColour), std::end(kProgressColour), rgb + 3 * kProgressIndex);
    display->SetPalette(rgb);
  }
  return true;
}

}  // namespace orv::player
