#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace orv::player {

// 2 to the screen's bits per pixel, at most 2^24.
inline uint32_t ScreenColorsOf(SDL_Window *window) {
  uint32_t format = SDL_GetWindowPixelFormat(window);
  int bits = format == SDL_PIXELFORMAT_UNKNOWN ? 24 : static_cast<int>(SDL_BITSPERPIXEL(format));
  return 1u << std::clamp(bits, 1, 24);
}

}  // namespace orv::player
