/*
 * Turns SDL key presses and typed text into the player's one-byte codes. CodeForKeyDown handles
 * keys by their keycode and returns nothing for printable ones; those come through QueueText, so a
 * letter is not coded on both paths.
 */
#include "player/key_map.h"

#include <array>
#include <utility>

#include "player/key_codes.h"

namespace orv::player {
namespace {

constexpr std::array<std::pair<SDL_Keycode, uint8_t>, 10> kNavigationKeys = {{
    {SDLK_PAGEUP, key::kPageUpNumber},
    {SDLK_PAGEDOWN, key::kPageDownNumber},
    {SDLK_END, key::kEndNumber},
    {SDLK_HOME, key::kHomeNumber},
    {SDLK_LEFT, key::kLeftNumber},
    {SDLK_UP, key::kUpNumber},
    {SDLK_RIGHT, key::kRightNumber},
    {SDLK_DOWN, key::kDownNumber},
    {SDLK_INSERT, key::kInsertNumber},
    {SDLK_DELETE, key::kDeleteNumber},
}};

constexpr int kFunctionKeyCount = 10;

// Alt is tested before Shift, and Shift before Control, so one offset applies when several are
// held. Shift+F3 has index 2 and gives 112 + 2 + 106 = 220.
uint8_t FunctionKeyCode(int index, uint16_t modifiers) {
  const auto number = static_cast<uint8_t>(key::kF1Number + index);
  const bool alt = (modifiers & KMOD_ALT) != 0;
  // F10 leaves before the Shift and Control offsets, which would otherwise turn its 217 into 227
  // or 237.
  if (index == kFunctionKeyCount - 1) return alt ? key::kAltF10 : key::kF10;
  if (alt) return static_cast<uint8_t>(number + key::kAltFunctionOffset);
  if (modifiers & KMOD_SHIFT) return static_cast<uint8_t>(number + key::kShiftFunctionOffset);
  if (modifiers & KMOD_CTRL) return static_cast<uint8_t>(number + key::kControlFunctionOffset);
  return static_cast<uint8_t>(number + key::kFunctionOffset);
}

}  // namespace

std::optional<uint8_t> CodeForKeyDown(SDL_Keycode key, uint16_t modifiers) {
  // Tested ahead of the Alt check below, which would otherwise swallow Alt+F4. The subtraction
  // relies on SDL numbering F1 to F10 consecutively.
  if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKeyCode(static_cast<int>(key - SDLK_F1), modifiers);
  // With Alt held, other keys are the system's (menu shortcuts), not the player's.
  if (modifiers & KMOD_ALT) return std::nullopt;
  for (const auto &[navigation_key, number] : kNavigationKeys) {
    if (key == navigation_key) return static_cast<uint8_t>(number + key::kNavigationOffset);
  }
  switch (key) {
    case SDLK_ESCAPE: return key::kEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::kEnter;
    case SDLK_TAB: return (modifiers & KMOD_SHIFT) ? key::kShiftTab : key::kTab;
    case SDLK_BACKSPACE: return key::kBackspace;
    default: return std::nullopt;
  }
}

void QueueText(std::string_view utf8, InputQueue &queue) {
  constexpr unsigned char kFirstPrintable = 32;
  constexpr unsigned char kLastPrintable = 126;
  for (char c : utf8) {
    const auto code = static_cast<unsigned char>(c);
    // Bytes of multi-byte characters are all above 126 and are skipped; otherwise the second byte
    // of "è", 168, would arrive as the Down arrow.
    if (code >= kFirstPrintable && code <= kLastPrintable) queue.Push(code);
  }
}

}  // namespace orv::player
