// The status window as a small SDL window: the status line, the footer and a button
// that reads Cancel, then Done. Questions and messages are SDL message boxes.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "orvutil/status/status_texts.h"
#include "orvutil/status/status_ui.h"

namespace orv::status {
namespace {

constexpr int kWindowWidth = 512;
constexpr int kWindowHeight = 136;
constexpr SDL_Color kFaceGrey{192, 192, 192, 255};
constexpr SDL_Color kTextBlack{0, 0, 0, 255};
constexpr int kFontPoints = 13;
// Tried in this order after the file ORV_STATUS_FONT names. With no font opened the window still
// comes up, and DrawText leaves its text out.
constexpr const char *kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

// A button label without its keyboard marker.
std::string Label(std::string_view text) {
  std::string label;
  for (char c : text) {
    if (c != '&') label.push_back(c);
  }
  return label;
}

Uint32 IconFlags(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::kError: return SDL_MESSAGEBOX_ERROR;
    case platform::BoxIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
    // SDL has no question icon, so questions share the information one.
    case platform::BoxIcon::kInformation:
    case platform::BoxIcon::kQuestion:
    case platform::BoxIcon::kNone: break;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

// Open sets it and Close clears it; while it is null, boxes have no parent window.
SDL_Window *g_box_parent = nullptr;  // the window boxes are shown over

// Each SDL button carries the platform result as its id, so the id SDL hands back is the return
// value without a second lookup.
int ShowSdlBox(const platform::MessageBoxRequest &request) {
  const int count = platform::BoxButtonCount(request.buttons);
  std::vector<SDL_MessageBoxButtonData> buttons;
  // All names are stored before the second loop takes their c_str pointers: growing the vector
  // moves short strings, and pointers taken earlier would dangle.
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const int result = platform::BoxButtonResult(request.buttons, i);
    names.push_back(result == platform::kBoxYes ? "Yes" : result == platform::kBoxNo ? "No" : result == platform::kBoxOk ? "OK" : "Cancel");
  }
  for (int i = 0; i < count; ++i) {
    Uint32 flags = i == request.default_button ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    if (platform::BoxButtonResult(request.buttons, i) == platform::kBoxCancel) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back({flags, platform::BoxButtonResult(request.buttons, i), names[static_cast<size_t>(i)].c_str()});
  }
  const SDL_MessageBoxData data{IconFlags(request.icon), g_box_parent, request.caption ? request.caption : "",
                                request.text ? request.text : "", count, buttons.data(), nullptr};
  int pressed = -1;
  // A box closed without a button leaves -1, and it counts as the last button, as does a box that
  // could not be shown: for three buttons that is index 2.
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
    return platform::BoxButtonResult(request.buttons, request.buttons == platform::BoxButtons::kOk ? 0 : count - 1);
  }
  return pressed;
}

class SdlUi final : public StatusUi {
 public:
  ~SdlUi() override { Close(); }

  bool Open(const std::string &title, const std::string &footer) override {
    // Only a video subsystem started here is shut down again in Close; one the program already
    // runs stays up. The flag also decides who owns SDL_QUIT in Handle.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
      started_video_ = true;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                               kWindowHeight, SDL_WINDOW_SHOWN);
    if (!window_) {
      Close();
      return false;
    }
    g_box_parent = window_;
    if (TTF_WasInit() == 0 && TTF_Init() == 0) started_ttf_ = true;
    if (TTF_WasInit() != 0) OpenFont();
    footer_ = footer;
    // Integer fractions of the window: the left edge is 512 * 7 / 16 = 224 and the width 512 / 8 =
    // 64, so the middle is 224 + 32 = 256, half the window. Top and height are 1088 / 21 = 51 and
    // 136 / 5 = 27.
    button_ = SDL_Rect{kWindowWidth * 7 / 16, kWindowHeight * 8 / 21, kWindowWidth / 8, kWindowHeight / 5};
    Draw();
    return true;
  }

  void ShowLine(const std::string &line) override {
    line_ = line;
    Draw();
  }

  void ShowDone() override {
    done_ = true;
    Draw();
  }

  UserRequest Poll() override {
    if (!window_) return UserRequest::kNone;
    SDL_PumpEvents();
    std::vector<SDL_Event> others;
    UserRequest request = UserRequest::kNone;
    SDL_Event event;
    // Stops at the first request, so later events stay queued for the next Poll.
    while (request == UserRequest::kNone && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      request = Handle(event, &others);
    }
    // Pushed back after the loop: inside it the same events would be fetched again without end.
    for (SDL_Event &other : others) SDL_PushEvent(&other);
    return request;
  }

  void WaitForDone() override {
    while (window_) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) == 0) continue;
      std::vector<SDL_Event> others;
      const UserRequest request = Handle(event, &others);
      for (SDL_Event &other : others) SDL_PushEvent(&other);
      if (request == UserRequest::kButton || request == UserRequest::kClose) return;
    }
  }

  int Ask(const Question &question) override {
    platform::MessageBoxRequest request{question.text.c_str(), question.caption.c_str(), question.icon,
                                        question.buttons, question.default_button};
    return platform::ShowBox(request, &ShowSdlBox);
  }

  void Close() override {
    // The font goes before SDL_ttf and the window before the video subsystem, since each needs its
    // library still running. Cleared pointers and flags let the destructor run this again after an
    // explicit Close.
    if (font_) TTF_CloseFont(font_);
    font_ = nullptr;
    if (started_ttf_) TTF_Quit();
    started_ttf_ = false;
    if (window_) SDL_DestroyWindow(window_);
    // Compared while window_ still holds the pointer, so a parent set by another instance is kept.
    if (g_box_parent == window_) g_box_parent = nullptr;
    window_ = nullptr;
    if (started_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    started_video_ = false;
  }

  void *Handle() const override { return window_; }
  bool Visible() const override {
    return window_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
  }

 private:
  void OpenFont() {
    if (const char *chosen = std::getenv("ORV_STATUS_FONT")) font_ = TTF_OpenFont(chosen, kFontPoints);
    for (const char *path : kFontPaths) {
      if (!font_) font_ = TTF_OpenFont(path, kFontPoints);
    }
  }

  // One event: ours is handled, another window's is kept for its owner.
  UserRequest Handle(const SDL_Event &event, std::vector<SDL_Event> *others) {
    // A break in the switch leads to the push at the end and keeps the event for others; a return
    // consumes it.
    const Uint32 ours = SDL_GetWindowID(window_);
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.windowID != ours) break;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return UserRequest::kClose;
        if (event.window.event == SDL_WINDOWEVENT_RESTORED) return UserRequest::kRestored;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Draw();
        return UserRequest::kNone;
      case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != ours) break;
        const SDL_Point at{event.button.x, event.button.y};
        return SDL_PointInRect(&at, &button_) ? UserRequest::kButton : UserRequest::kNone;
      }
      case SDL_KEYDOWN: {
        if (event.key.windowID != ours) break;
        const SDL_Keycode key = event.key.keysym.sym;
        // The button is the one control, so these keys press it without any focus. Escape counts
        // as the button, not as a close.
        const bool presses = key == SDLK_RETURN || key == SDLK_SPACE || key == SDLK_ESCAPE || key == SDLK_KP_ENTER;
        return presses ? UserRequest::kButton : UserRequest::kNone;
      }
      case SDL_QUIT:
        // When the program itself started SDL video, quitting is its business and the event goes
        // back to the queue.
        if (started_video_) return UserRequest::kClose;
        break;
      default:
        break;
    }
    others->push_back(event);
    return UserRequest::kNone;
  }

  void DrawText(SDL_Surface *target, const std::string &text, int centre_x, int baseline) {
    if (!font_ || text.empty()) return;
    SDL_Surface *rendered = TTF_RenderUTF8_Blended(font_, text.c_str(), kTextBlack);
    if (!rendered) return;
    // Centred on centre_x and hung by the font's ascent, so baseline is where the letters stand:
    // text 40 pixels wide around 256 starts at 236.
    SDL_Rect place{centre_x - rendered->w / 2, baseline - TTF_FontAscent(font_), rendered->w, rendered->h};
    SDL_BlitSurface(rendered, nullptr, target, &place);
    SDL_FreeSurface(rendered);
  }

  void Draw() {
    if (!window_) return;
    // Fetched for each drawing, since SDL invalidates the surface when the window is resized.
    SDL_Surface *surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const Uint32 grey = SDL_MapRGB(surface->format, kFaceGrey.r, kFaceGrey.g, kFaceGrey.b);
    SDL_FillRect(surface, nullptr, grey);
    DrawText(surface, line_, surface->w / 2, surface->h * 8 / 27);
    DrawText(surface, footer_, surface->w / 2, surface->h * 11 / 12);
    // One pixel larger on each side; the button filled over it leaves a black border.
    const SDL_Rect edge{button_.x - 1, button_.y - 1, button_.w + 2, button_.h + 2};
    SDL_FillRect(surface, &edge, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_FillRect(surface, &button_, SDL_MapRGB(surface->format, 224, 224, 224));
    DrawText(surface, Label(done_ ? kDoneButton : kCancelButton), button_.x + button_.w / 2,
             button_.y + button_.h * 3 / 4);
    SDL_UpdateWindowSurface(window_);
  }

  SDL_Window *window_ = nullptr;
  TTF_Font *font_ = nullptr;
  bool started_video_ = false;
  bool started_ttf_ = false;
  bool done_ = false;
  std::string line_;
  std::string footer_;
  SDL_Rect button_{};
};

}  // namespace

std::unique_ptr<StatusUi> MakeSdlUi() {
  auto ui = std::make_unique<SdlUi>();
  return ui;
}

}  // namespace orv::status
