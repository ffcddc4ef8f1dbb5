// Prints the player's usage message (its title, then its text) to standard output, for
// the player's manual page.
#include <cstdio>
#include <string>

#include "player/player_texts.h"

int main() {
  using namespace orv::player;
  std::string text(kUsageTitlePrefix);
  text += kProgramNotice;
  text += "\n\n";
  text += kUsageText;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
