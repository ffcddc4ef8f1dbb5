// Which codes SDL's keyboard events become in the input queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "player/input_queue.h"

namespace orv::player {

// A key press: function keys with their modifiers, the navigation keys, and the
// characters that SDL reports only as keys (Escape, Enter, Tab, Backspace). Printable
// characters come as text instead.
std::optional<uint8_t> CodeForKeyDown(SDL_Keycode key, uint16_t modifiers);

// Typed text: each printable ASCII character is queued as it is. Other characters
// are left out, since their bytes would read as the codes of function keys.
void QueueText(std::string_view utf8, InputQueue &queue);

}  // namespace orv::player
