// VexPly: plays the palette-video movies named on its command line (or the one it
// carries), then its closing movie.
#include <span>

#include "player/closing/built_in_closing.h"
#include "player/entry.h"
#include "player/messages.h"
#include "player/playback.h"
#include "player/player_texts.h"
#include "player/player_window.h"

int main(int argc, char **argv) {
  using namespace orv::player;
  EntryResult entry = StartPlayer(std::span<const char *const>(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)));
  if (entry.parsed.ok) {
    auto window = PlayerWindow::Create(entry.parsed.settings);
    if (!window) {
      ShowError(kGraphicsBufferError);
    } else {
      Playback playback(entry.parsed.settings, entry.parsed.movies, *window);
      playback.set_closing_movie(BuiltInClosingMovie());
      playback.Run();
    }
  }
  FinishPlayer(entry);
  return 0;
}
