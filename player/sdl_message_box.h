// Message boxes shown with SDL. Without a display (no video driver that shows
// windows) the text goes to standard error instead.
#pragma once

#include "platform/message_box.h"

namespace orv::player {

// Makes the platform's message boxes use ShowSdlMessageBox.
void InstallSdlMessageBox();
int ShowSdlMessageBox(const platform::MessageBoxRequest &request);
// False when a box would go to standard error: no display, or a driver that draws
// nowhere.
bool SdlBoxesHaveDisplay();

}  // namespace orv::player
