// The effective command line: the default-argument area, the string area and the
// command line the program was started with, in that order; and the host switch,
// which only the real command line may give.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "player/command_text.h"

namespace orv::player {

// The program's arguments as one text. An argument holding a blank is put in double
// quotes, so that it stays one name.
std::string JoinArguments(std::span<const char *const> arguments);

// The program's arguments as a command text. The shell has already split them, so
// an argument that does not start with a slash holds no switches: it is a name (or a
// comma-separated list of names). One that starts with a slash is a name too when its
// text up to the second slash names an existing directory (an absolute path, even to
// a missing file); any other such argument holds switches, glued ones like /L2/S
// included.
CommandText ArgumentsText(std::span<const char *const> arguments, const FileExists &exists,
                          const FileExists &is_directory);

struct EffectiveCommandLine {
  CommandText text;
  // The descriptor of the host channel (/#), when the real command line named one.
  std::optional<int> host_descriptor;
};

// default_text and string_area_text are the texts of the two areas (see
// self_play_areas.h); real is the command line the program was started with.
EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         CommandText real, const FileExists &exists);
// The same with the real command line as one text.
EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         std::string_view real, const FileExists &exists);

}  // namespace orv::player
