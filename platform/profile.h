// The user's profile: an INI file standing in for the Windows profile.
//
// The file is $ORV_PROFILE, else $XDG_CONFIG_HOME/orv/profile.ini, else
// ~/.config/orv/profile.ini. Section and key names compare without regard to case;
// a missing file, section or key gives the default.
#pragma once

#include <cstdint>
#include <string>

namespace orv::platform {

std::string ProfilePath();
// The integer at the start of the value (decimal, optional sign), else the default.
int32_t ProfileInt(const char *section, const char *key, int32_t default_value);
std::string ProfileString(const char *section, const char *key, const char *default_value);

}  // namespace orv::platform
