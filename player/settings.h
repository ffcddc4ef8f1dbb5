// The player's settings: what the command line asked for, read by the playback loop,
// the display, the sound output and the window.
#pragma once

#include <cstdint>

#include "vexor.h"

namespace orv::player {

// Bits of the decoder's open-flag word that the switches set.
namespace open_flag {
inline constexpr uint32_t kSetRate = VEX_OPEN_SET_RATE;         // /F: the player's rate replaces the file's
inline constexpr uint32_t kFillBuffer = VEX_OPEN_FILL_BUFFER;   // /G
inline constexpr uint32_t kPreload = VEX_OPEN_PRELOAD;          // /P
inline constexpr uint32_t kNeverSkip = VEX_OPEN_NEVER_SKIP;     // /N
inline constexpr uint32_t kReadSpeed = VEX_OPEN_READ_SPEED;     // /M with a speed
inline constexpr uint32_t kFileHandle = VEX_OPEN_FILE_HANDLE;   // a movie inside another file
inline constexpr int kFirstTrackBit = 13;                       // bit 13 + k: sound track k
static_assert(VEX_OPEN_TRACK(0) == 1u << kFirstTrackBit);
inline constexpr uint32_t kTrackMask = 0x7F;                    // seven tracks
inline constexpr uint32_t kAllTracks = kTrackMask << kFirstTrackBit;  // 0xFE000
inline constexpr uint32_t kInterlaced = VEX_OPEN_INTERLACED;    // /A1
inline constexpr uint32_t kDoubled = VEX_OPEN_DOUBLED;          // /A2
inline constexpr uint32_t kNormalLines = VEX_OPEN_NORMAL_LINES; // /A3; also the mask of the height mode
}  // namespace open_flag

// Bits of the window and display flag word.
namespace window_flag {
inline constexpr uint32_t kDisplayTypeMask = 0x1F;
inline constexpr uint32_t kDisplayTypeBase = 0x15;   // /V1../V4 store 0x16..0x19
inline constexpr uint32_t kSoundOnlyDisplay = 0x18;  // the display type of sound-only play
inline constexpr uint32_t kNoDirectDraw = 0x20;
inline constexpr uint32_t kSmoothing = 0x40;
inline constexpr uint32_t kInterlacedDoubling = 0x80;
inline constexpr uint32_t kDoubleBuffer = 0x100;     // /B
inline constexpr uint32_t kNoCaption = 0x200;
inline constexpr uint32_t kKeepBuffer = 0x1000;      // /C: no clearing between movies
inline constexpr uint32_t kNoDialogFrame = 0x4000;
inline constexpr uint32_t kThinBorder = 0x8000;
inline constexpr uint32_t kAlwaysOnTop = 0x10000;
inline constexpr uint32_t kStyleMask = kNoCaption | kNoDialogFrame | kThinBorder | kAlwaysOnTop;
}  // namespace window_flag

// The /V value's additions, tested as these bits.
namespace video_switch {
inline constexpr int32_t kAdditionMask = 0x180;
inline constexpr int32_t kNoDirectDraw = 0x180;  // + 384
inline constexpr int32_t kSmoothing = 0x100;     // + 256
inline constexpr int32_t kInterlaced = 0x80;     // + 128
}  // namespace video_switch

// Bits of /U.
namespace control {
inline constexpr uint32_t kPause = 1;
inline constexpr uint32_t kSkip = 2;
inline constexpr uint32_t kQuit = 4;
inline constexpr uint32_t kAll = kPause | kSkip | kQuit;
}  // namespace control

inline constexpr int32_t kCentred = -1;       // x, y: centre on the screen
inline constexpr int32_t kAutomatic = -1;     // extra buffer chosen by the decoder
inline constexpr int32_t kEndless = -1;       // loop count
inline constexpr int32_t kFileRate = -1;      // frame rate: the movie's own
inline constexpr int32_t kAsFastAsPossible = 0;

// One play of the list (or of a single movie) is over: counts the loop word down,
// unless it is endless, and says whether another play follows. A count below -1
// counts down through the 32-bit range as a loop word does, wrapping past the lowest
// value, so it plays practically forever; nothing overflows.
inline bool CountDownLoop(int32_t &loops) {
  const int32_t was = loops;
  if (loops != kEndless) loops = static_cast<int32_t>(static_cast<uint32_t>(loops) - 1u);
  return was != 1;
}

struct Settings {
  int32_t x = kCentred;
  int32_t y = kCentred;
  int32_t extra_buffer = kAutomatic;
  int32_t loop_count = 1;
  int32_t frame_rate = kFileRate;
  uint32_t open_flags = open_flag::kAllTracks;
  uint32_t read_speed = 0;           // bytes per second, 0 = not simulated
  uint32_t disabled_controls = 0;    // control:: bits
  bool show_summary = false;         // /S
  bool sound_only = false;           // /O
  bool differences_only = false;     // /K
  bool frame_counter = false;        // /Q
  bool direct_sound = false;         // /Z asked; the sound output drops it when it cannot load
  bool no_mmx = false;               // /@
  bool play_without_focus = false;   // /J
  uint8_t remap_mode = 0;            // 0 automatic, 1 system palette, 2 none
  int32_t stretch_width = 0;         // 0 none, -1 screen, -n n times the movie
  int32_t stretch_height = 0;
  int32_t display_resolution = 0;    // 0 unchanged, 1..4
  uint32_t window_flags = 0;         // window_flag:: bits
  bool hide_cursor = false;          // /I of 1000 or more

  bool operator==(const Settings &) const = default;
};

}  // namespace orv::player
