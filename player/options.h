// The switches of the player's command line, read in their fixed order into the
// settings; what is left is the movie list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/command_text.h"
#include "player/file_list.h"
#include "player/settings.h"

namespace orv::player {

// Every value the switches take is used as given; only a number that does not fit in
// 32 bits is refused with the usage message. Sizes that no display can show fail
// later, as a display that cannot be made ("Error opening graphics buffer.").
// The whole command line, default text and profile entry included.
inline constexpr size_t kMaxCommandLength = 32768;
// At most this much of the profile entry is added by /!.
inline constexpr size_t kMaxProfileEntryLength = 256;

// Where the parse looks outside the text: the profile entry for /! and the file system
// for names.
struct ParseEnvironment {
  std::function<std::string()> quick_play_entry;
  FileExists exists;
  FileExists is_directory;  // for the program's own arguments (ArgumentsText)
};
// The user's profile and the real file system.
ParseEnvironment SystemParseEnvironment();

struct ParsedCommandLine {
  // False when the usage message is due: an unknown switch, a number beyond 32 bits,
  // a command line too long, or no movie.
  bool ok = false;
  Settings settings;
  std::vector<MovieName> movies;
};

ParsedCommandLine ParseCommandLine(CommandText text, const ParseEnvironment &environment);

// The switches alone: the settings, with the text keeping what is not a switch.
// False when a value is refused.
bool ParseSwitches(CommandText &text, const ParseEnvironment &environment, Settings &settings);

}  // namespace orv::player
