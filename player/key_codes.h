// The one-byte codes the window queues for the playback loop.
//
// Characters are queued as they are. Other keys are queued as their key number (the
// numbering the player's codes have always been made from: F1..F10 are 112..121,
// Page Up..Down arrow 33..40, Insert 45, Delete 46) plus an offset.
#pragma once

#include <cstdint>

namespace orv::player::key {

// Characters.
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kSpace = 32;
inline constexpr uint8_t kFullStop = 46;
inline constexpr uint8_t kShiftTab = 137;
// The window's close box (and a request to end the program).
inline constexpr uint8_t kCloseRequest = 241;

// Key numbers.
inline constexpr uint8_t kF1Number = 112;   // F1..F10: 112..121
inline constexpr uint8_t kPageUpNumber = 33;
inline constexpr uint8_t kPageDownNumber = 34;
inline constexpr uint8_t kEndNumber = 35;
inline constexpr uint8_t kHomeNumber = 36;
inline constexpr uint8_t kLeftNumber = 37;
inline constexpr uint8_t kUpNumber = 38;
inline constexpr uint8_t kRightNumber = 39;
inline constexpr uint8_t kDownNumber = 40;
inline constexpr uint8_t kInsertNumber = 45;
inline constexpr uint8_t kDeleteNumber = 46;

// Offsets added to key numbers.
inline constexpr uint8_t kFunctionOffset = 96;          // F1..F10 alone: 208..217
inline constexpr uint8_t kShiftFunctionOffset = 106;    // with Shift: 218..227
inline constexpr uint8_t kControlFunctionOffset = 116;  // with Control: 228..237
inline constexpr uint8_t kAltFunctionOffset = 126;      // F1..F9 with Alt: 238..246 (Alt+F4 = 241)
inline constexpr uint8_t kNavigationOffset = 128;       // Page Up..Down arrow 161..168, Insert 173, Delete 174
// F10 is the menu key: 247 with Alt, otherwise 217 whatever else is held.
inline constexpr uint8_t kAltF10 = 247;
inline constexpr uint8_t kF10 = 217;

}  // namespace orv::player::key
