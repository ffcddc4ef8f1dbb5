// The player's message boxes: the usage message and the boxes of the playback loop.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace orv::player {

std::string UsageTitle();
void ShowUsage();

// The text of a player message: the pieces in order, the first without one leading
// blank.
std::string MessageText(std::string_view first, std::string_view second = {}, std::string_view third = {});

// An error box (stop icon) titled with the program title, e.g.
// ShowError("Error opening file: ", name, ".").
void ShowError(std::string_view first, std::string_view second = {}, std::string_view third = {});
// A box without icon, with its own title (the program title when empty).
void ShowInformation(std::string_view title, std::string_view text);

}  // namespace orv::player
