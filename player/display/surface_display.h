// Display type 5: the SDL window surface. When the output is the buffer size or twice
// it and the surface has 8, 16 or 32 bits per pixel, the player's own blitters write
// it directly (the accelerated path); otherwise the buffer is converted to true colour
// and SDL scales it onto the surface. A true-colour buffer at the output size goes
// onto a 32-bit surface row by row; at any other size SDL scales it.
#pragma once

#include <optional>
#include <vector>

#include "player/blit/blitter.h"
#include "player/display/display.h"

namespace orv::player {

class SurfaceDisplay final : public Display {
 public:
  static std::unique_ptr<Display> Create(SDL_Window *window, const DisplayRequest &request);
  ~SurfaceDisplay() override;

  void Copy(const BufferRect &rect) override;
  void Show() override;
  std::string Description() const override;
  uint32_t ScreenColors() const override;

  // The blitter of the accelerated path, or null when SDL scales.
  const blit::Blitter *blitter() const { return blitter_ ? &*blitter_ : nullptr; }

 private:
  SurfaceDisplay(SDL_Window *window, const DisplayRequest &request);
  void PaletteChanged() override { palette_stale_ = true; }
  void CopyThroughSdl(const SDL_Rect &area);
  // True-colour buffers: rows copied as they are, to the surface or to the shadow.
  void CopyRows(const SDL_Rect &area, uint8_t *to, int to_pitch);

  SDL_Window *window_;
  int scale_ = 1;
  std::optional<blit::Blitter> blitter_;
  bool direct_rows_ = false;       // a true-colour buffer copied straight onto the surface
  SDL_Surface *shadow_ = nullptr;  // true-colour copy of the buffer when SDL scales
  bool palette_stale_ = true;
  bool shadow_dirty_ = false;
  std::vector<SDL_Rect> pending_;
};

}  // namespace orv::player
