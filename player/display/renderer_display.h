// Display types 1, 2 and 4: the buffer goes through a streaming texture and the SDL
// renderer scales it to the output size (windowed) or to a 320-pixel logical screen
// (full screen).
#pragma once

#include "player/display/display.h"

namespace orv::player {

class RendererDisplay final : public Display {
 public:
  static std::unique_ptr<Display> CreateWindowed(SDL_Window *window, const DisplayRequest &request);
  static std::unique_ptr<Display> CreateFullScreen(SDL_Window *window, const DisplayRequest &request,
                                                   int screen_height);
  ~RendererDisplay() override;

  void Copy(const BufferRect &rect) override;
  void Show() override;
  std::string Description() const override { return DisplayTypeName(type_); }
  uint32_t ScreenColors() const override;

 private:
  void PaletteChanged() override { colours_stale_ = true; }
  RendererDisplay(DisplayType type, SDL_Window *window, const DisplayRequest &request, int height);
  bool Init(int logical_height);
  void CopyRows(int x0, int y0, int x1, int y1);

  SDL_Window *window_;
  bool full_screen_;
  int logical_height_ = 0;
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;
  std::array<uint32_t, 256> colours_{};
  bool colours_stale_ = true;
};

}  // namespace orv::player
