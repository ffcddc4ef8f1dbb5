#include "player/sdl_message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace orv::player {
namespace {

}  // namespace

// Drivers that draw nowhere: a box there would never be seen (or never return).
// ORV_MESSAGE_BOXES=stderr sends the boxes to standard error anyway, for scripts
// that run the player under a virtual display.
bool SdlBoxesHaveDisplay() {
  if (const char *where = SDL_getenv("ORV_MESSAGE_BOXES"); where && std::strcmp(where, "stderr") == 0) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
  return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

namespace {

Uint32 IconFlags(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::kError: return SDL_MESSAGEBOX_ERROR;
    case platform::BoxIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
    case platform::BoxIcon::kInformation:
    case platform::BoxIcon::kQuestion: return SDL_MESSAGEBOX_INFORMATION;
    case platform::BoxIcon::kNone: break;
  }
  return 0;
}

// On a terminal the lines end in a line feed alone.
int ShowOnStandardError(const platform::MessageBoxRequest &request) {
  std::string text = request.text ? request.text : "";
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  std::fprintf(stderr, "%s\n%s%s", request.caption ? request.caption : "", text.c_str(),
               !text.empty() && text.back() == '\n' ? "" : "\n");
  return 1;
}

}  // namespace

int ShowSdlMessageBox(const platform::MessageBoxRequest &request) {
  if (!SdlBoxesHaveDisplay()) return ShowOnStandardError(request);
  const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                    1, "OK"};
  const SDL_MessageBoxData box{IconFlags(request.icon), nullptr, request.caption ? request.caption : "",
                               request.text ? request.text : "", 1, &ok, nullptr};
  int button = 0;
  if (SDL_ShowMessageBox(&box, &button) != 0) return ShowOnStandardError(request);
  return 1;
}

void InstallSdlMessageBox() { platform::SetMessageBoxBackend(&ShowSdlMessageBox); }

}  // namespace orv::player
