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

struct EffectiveCommandLine {
  CommandText text;
  // The descriptor of the host channel (/#), when the real command line named one.
  std::optional<int> host_descriptor;
};

// default_text and string_area_text are the texts of the two areas (see
// self_play_areas.h); real is the command line the program was started with.
EffectiveCommandLine AssembleCommandLine(std::string_view default_text, std::string_view string_area_text,
                                         std::string_view real, const FileExists &exists);

}  // namespace orv::player
