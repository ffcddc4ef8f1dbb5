// Which implementation shows the status: the terminal unless the program already
// has an SDL window or asks for one.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "orvutil/status/status_ui.h"

namespace orv::status {
namespace {

std::mutex g_places_mutex;
std::optional<TerminalPlaces> g_test_places;

bool WantsSdl() {
  if (const char *choice = std::getenv("ORV_STATUS")) {
    if (std::strcmp(choice, "sdl") == 0) return true;
    if (std::strcmp(choice, "terminal") == 0) return false;
  }
  // A program whose SDL video runs on a real display has a window to sit beside;
  // the headless drivers have no display to show one on.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

}  // namespace

void SetTerminalPlacesForTesting(const TerminalPlaces *places) {
  std::lock_guard lock(g_places_mutex);
  if (places && places->status_fd >= 0) {
    g_test_places = *places;
  } else {
    g_test_places.reset();
  }
}

std::unique_ptr<StatusUi> MakeChosenUi() {
  if (WantsSdl()) return MakeSdlUi();
  std::lock_guard lock(g_places_mutex);
  return MakeTerminalUi(g_test_places.value_or(TerminalPlaces{}));
}

std::unique_ptr<StatusUi> OpenChosenUi(const std::string &title, const std::string &footer) {
  auto ui = MakeChosenUi();
  if (ui->Open(title, footer)) return ui;
  // A window that cannot be made leaves the terminal, which is always there.
  std::unique_lock lock(g_places_mutex);
  ui = MakeTerminalUi(g_test_places.value_or(TerminalPlaces{}));
  lock.unlock();
  return ui->Open(title, footer) ? std::move(ui) : nullptr;
}

}  // namespace orv::status
