// The player's window: one top-level SDL window whose client area shows the display
// buffer, and which turns keys, clicks, focus changes and the close box into the
// input the playback loop reads.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/input_queue.h"
#include "player/settings.h"
#include "player/window_style.h"

namespace orv::player {

class PlayerWindow {
 public:
  // The initial size of a new window, before it learns the movie's.
  static constexpr Extent kInitialClient{320, 240};

  // A hidden window in the style, cursor and place the settings ask for; null when
  // SDL has no video or refuses the window.
  static std::unique_ptr<PlayerWindow> Create(const Settings &settings);

 private:
  // Only Create makes windows.
  struct Key {
    explicit Key() = default;
  };

 public:
  PlayerWindow(Key, const Settings &settings);
  ~PlayerWindow();
  PlayerWindow(const PlayerWindow &) = delete;
  PlayerWindow &operator=(const PlayerWindow &) = delete;

  // Sizes the window so that its client area is client, places it (x, y of the
  // settings; -1 centres), shows it, brings it to the front and gives it the focus.
  void Present(Extent client);
  void SetCaption(const std::string &caption);

  // Switches the screen to a full-screen display mode of exactly this size for the
  // window, as a display resolution switch asks; false, with nothing changed, when the
  // display has no such mode or cannot change modes. While the mode holds, the window
  // covers the screen and Present leaves its size alone.
  bool EnterDisplayMode(Extent size);
  // Back to the desktop's own mode and the window as it was.
  void LeaveDisplayMode();
  // The screen size of the mode entered, if one is.
  const std::optional<Extent> &display_mode() const { return display_mode_; }
  // The screen the window is on: the mode entered, else the desktop's; none when the
  // display cannot say.
  std::optional<Extent> ScreenSize() const;
  // Called when the window needs its whole client area drawn again.
  void SetPaintHandler(std::function<void()> paint) { paint_ = std::move(paint); }

  // Handles the events that are waiting.
  void PumpEvents();
  // Handles waiting events, then says whether a code is queued.
  bool KeyWaiting();
  // Handles waiting events, then takes the oldest code, waiting for one if need be.
  uint8_t TakeKey();

  // True while the window has the focus, and also until it first gets it: a window
  // the system never gives the focus (no window manager, one that keeps new windows
  // from taking it) plays as if it had it. Only a focus that was had and lost is lost.
  bool HasFocus() const { return has_focus_ || !ever_focused_; }
  // A terminal signal (interrupt, terminate) arrived: the player ends, whatever the
  // disabled controls say. The close box is a key code instead (241), which /U4
  // disables.
  bool TerminateRequested() const { return terminate_requested_; }
  uint32_t left_clicks() const { return input_.left_clicks(); }
  uint32_t right_clicks() const { return input_.right_clicks(); }

  SDL_Window *sdl_window() const { return window_.get(); }
  Uint32 id() const { return SDL_GetWindowID(window_.get()); }

  // One event, as the event loop delivers it.
  void HandleEvent(const SDL_Event &event);

 private:
  struct VideoSubsystem {
    VideoSubsystem();
    ~VideoSubsystem();
    VideoSubsystem(const VideoSubsystem &) = delete;
    VideoSubsystem &operator=(const VideoSubsystem &) = delete;
    bool ready;
  };
  struct WindowDeleter {
    void operator()(SDL_Window *window) const { SDL_DestroyWindow(window); }
  };

  void HandleWindowEvent(const SDL_WindowEvent &event);

  VideoSubsystem video_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  int32_t x_;
  int32_t y_;
  bool hide_cursor_;
  bool has_focus_ = false;
  bool ever_focused_ = false;
  bool terminate_requested_ = false;
  std::optional<Extent> display_mode_;
  InputQueue input_;
  std::function<void()> paint_;
};

}  // namespace orv::player
