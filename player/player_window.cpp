/*
 * Wraps one SDL window behind a small input queue. Create starts SDL video and makes the hidden
 * window, and Present sizes, places and shows it. PumpEvents and TakeKey feed SDL events to
 * HandleEvent, which queues key codes, counts clicks and updates the focus and termination state.
 * Input therefore advances only when the caller asks for it. EnterDisplayMode records the held
 * mode in display_mode_, which Present and ScreenSize consult.
 */
#include "player/player_window.h"

#include <algorithm>

#include "player/key_codes.h"
#include "player/key_map.h"
#include "player/player_texts.h"

namespace orv::player {

// Remembers whether the start succeeded, so that the destructor gives back only what was obtained.
PlayerWindow::VideoSubsystem::VideoSubsystem() : ready(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}

PlayerWindow::VideoSubsystem::~VideoSubsystem() {
  if (ready) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PlayerWindow::PlayerWindow(Key, const Settings &settings)
    : x_(settings.x), y_(settings.y), hide_cursor_(settings.hide_cursor) {}

std::unique_ptr<PlayerWindow> PlayerWindow::Create(const Settings &settings) {
  // Closing the window is a request to the loop (code 241), not the end of the
  // program behind the loop's back.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // From here on an early return destroys the object, and with it the video subsystem if that
  // started.
  auto window = std::make_unique<PlayerWindow>(Key{}, settings);
  if (!window->video_.ready) return nullptr;
  const std::string title(kProgramTitle);
  const Uint32 flags = SdlWindowFlags(StyleFromFlags(settings.window_flags)) | SDL_WINDOW_HIDDEN;
  window->window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                         kInitialClient.width, kInitialClient.height, flags));
  if (!window->window_) return nullptr;
  if (window->hide_cursor_) SDL_ShowCursor(SDL_DISABLE);
  // SDL delivers SDL_TEXTINPUT only while text input is on, and QueueText depends on those events.
  SDL_StartTextInput();
  return window;
}

PlayerWindow::~PlayerWindow() {
  // The cursor was hidden only once a window existed, hence both tests. This body runs before the
  // members are destroyed, so SDL video is still up.
  if (window_ && hide_cursor_) SDL_ShowCursor(SDL_ENABLE);
}

void PlayerWindow::Present(Extent client) {
  SDL_Window *window = window_.get();
  if (display_mode_) {
    // The window is the screen: the display places the picture on it.
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    // Read straight from the window, since a focus event may still be waiting unhandled.
    // ever_focused_ only ever turns on.
    has_focus_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    ever_focused_ = ever_focused_ || has_focus_;
    return;
  }
  SDL_SetWindowSize(window, client.width, client.height);
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  const int display = SDL_GetWindowDisplayIndex(window);
  // A rectangle of the client's own size stands in when the display's bounds cannot be read.
  SDL_Rect bounds{0, 0, client.width, client.height};
  SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
  const Point place = ClientPosition(x_, y_, {bounds.w, bounds.h}, client, {left, top});
  // The place is relative to the display, so its desktop offset is added: y 100 on a display
  // starting at 1080 gives 1180.
  SDL_SetWindowPosition(window, bounds.x + SnapToEight(place.x), bounds.y + place.y);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  has_focus_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  ever_focused_ = ever_focused_ || has_focus_;
}

bool PlayerWindow::EnterDisplayMode(Extent size) {
  SDL_Window *window = window_.get();
  // A held mode is not replaced: with 640x480 held, asking for 800x600 returns false until
  // LeaveDisplayMode is called.
  if (display_mode_) return display_mode_->width == size.width && display_mode_->height == size.height;
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  // The modes come best first (most bits, highest rate) for each size.
  for (int i = 0, count = SDL_GetNumDisplayModes(display); i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != size.width || mode.h != size.height) continue;
    // The mode has to be chosen first, because going full screen uses the one set on the window.
    // display_mode_ is recorded only after both calls succeed.
    if (SDL_SetWindowDisplayMode(window, &mode) != 0) return false;
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
    display_mode_ = size;
    return true;
  }
  return false;
}

void PlayerWindow::LeaveDisplayMode() {
  if (!display_mode_) return;
  SDL_SetWindowFullscreen(window_.get(), 0);
  display_mode_.reset();
}

void PlayerWindow::SetCaption(const std::string &caption) { SDL_SetWindowTitle(window_.get(), caption.c_str()); }

void PlayerWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool PlayerWindow::KeyWaiting() {
  PumpEvents();
  return !input_.empty();
}

uint8_t PlayerWindow::TakeKey() {
  PumpEvents();
  while (input_.empty()) {
    SDL_Event event;
    // Tested only when the queue is empty, so codes already queued are taken before termination
    // ends the wait.
    if (terminate_requested_ || !SDL_WaitEvent(&event)) {
      // No events can come any more: the only sensible answer is to end.
      input_.Push(key::kCloseRequest);
      break;
    }
    HandleEvent(event);
  }
  // The queue cannot be empty here: the loop ends with a code queued, or pushes the close request
  // itself.
  return *input_.Pop();
}

void PlayerWindow::HandleEvent(const SDL_Event &event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      if (const auto code = CodeForKeyDown(event.key.keysym.sym, event.key.keysym.mod)) input_.Push(*code);
      break;
    case SDL_TEXTINPUT:
      QueueText(event.text.text, input_);
      break;
    case SDL_MOUSEBUTTONUP:
      // Clicks raise a counter instead of queuing a code, so a click does not end TakeKey's wait.
      // The closing movie detects one by comparing the count with its saved value.
      if (event.button.button == SDL_BUTTON_LEFT) input_.CountLeftClick();
      if (event.button.button == SDL_BUTTON_RIGHT) input_.CountRightClick();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID == id()) HandleWindowEvent(event.window);
      break;
    case SDL_QUIT:
      // The close box arrives as a window event; with the last window's close
      // hint off, a quit event here comes from SIGINT or SIGTERM.
      terminate_requested_ = true;
      break;
    default:
      break;
  }
}

void PlayerWindow::HandleWindowEvent(const SDL_WindowEvent &event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      input_.Push(key::kCloseRequest);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      has_focus_ = ever_focused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      has_focus_ = false;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (paint_) paint_();
      break;
    case SDL_WINDOWEVENT_MOVED:
      // The blitters copy whole 8-pixel groups fastest: keep the client area there.
      if (const int snapped = SnapToEight(event.data1); snapped != event.data1) {
        // A position already on the grid is left alone, so the move event caused by this call does
        // not start another round.
        SDL_SetWindowPosition(window_.get(), snapped, event.data2);
      }
      break;
    default:
      break;
  }
}

std::optional<Extent> PlayerWindow::ScreenSize() const {
  if (display_mode_) return display_mode_;
  SDL_DisplayMode mode{};
  // A failed lookup gives a negative index, which becomes display 0.
  const int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return std::nullopt;
  return Extent{mode.w, mode.h};
}

}  // namespace orv::player
