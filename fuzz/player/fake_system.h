// A file system and profile made up from the input alone, so that a fuzz run never
// looks at the real ones and every result can be repeated.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "player/options.h"

namespace orv::fuzz {

inline bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Movie files exist by their extension or under /m; a few directories exist.
inline player::ParseEnvironment FakeParseEnvironment(std::string profile) {
  player::ParseEnvironment environment;
  environment.quick_play_entry = [profile = std::move(profile)] { return profile; };
  environment.exists = [](const std::string &path) {
    return EndsWith(path, ".vxr") || EndsWith(path, ".Vxr") || path.rfind("/m", 0) == 0;
  };
  environment.is_directory = [](const std::string &path) { return path == "/home" || path == "/tmp" || path == "/d"; };
  return environment;
}

// The usage message and error boxes go nowhere.
inline void SilenceMessageBoxes() {
  platform::SetMessageBoxHook([](const platform::MessageBoxRequest &) { return 1; });
}

}  // namespace orv::fuzz
