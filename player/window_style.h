// The player window's look and place: the window flag bits as SDL window flags, and
// where the client area goes on the screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace orv::player {

struct WindowStyle {
  enum class Frame { kDialog, kThin, kNone };
  bool caption = true;
  Frame frame = Frame::kDialog;
  bool always_on_top = false;

  bool operator==(const WindowStyle &) const = default;
};

// From the window flag bits (window_flag:: in settings.h).
WindowStyle StyleFromFlags(uint32_t window_flags);
// A window without caption has no decoration at all here; the two kinds of frame
// around a captioned window look the same.
Uint32 SdlWindowFlags(const WindowStyle &style);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point &) const = default;
};
struct Extent {
  int width = 0;
  int height = 0;
};

// Where the client area goes: x (or y) of -1 centres it on the screen; another value
// is the window's position, so the client area lands at it plus the frame's offset.
Point ClientPosition(int32_t x, int32_t y, Extent screen, Extent client, Point frame_offset);

// The screen size of a display resolution setting (/D): 1 640x400, 2 640x480,
// 3 800x600, 4 1024x768; none for any other value.
std::optional<Extent> DisplayResolutionSize(int32_t setting);

// A moved window's client area starts on a multiple of 8 pixels (the nearest).
int SnapToEight(int x);

}  // namespace orv::player
