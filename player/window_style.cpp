/*
 * Turns window flag bits into a style and SDL flags, and does the integer arithmetic for the
 * window's place and size; no function keeps state, so the order of calls is free.
 */
#include "player/window_style.h"

#include <algorithm>

#include "player/settings.h"

namespace orv::player {

WindowStyle StyleFromFlags(uint32_t window_flags) {
  WindowStyle style;
  style.caption = (window_flags & window_flag::kNoCaption) == 0;
  // The thin border is tested first, so it wins when both frame bits are set.
  if (window_flags & window_flag::kThinBorder) {
    style.frame = WindowStyle::Frame::kThin;
  } else if (window_flags & window_flag::kNoDialogFrame) {
    style.frame = WindowStyle::Frame::kNone;
  }
  style.always_on_top = (window_flags & window_flag::kAlwaysOnTop) != 0;
  return style;
}

Uint32 SdlWindowFlags(const WindowStyle &style) {
  Uint32 flags = 0;
  if (!style.caption) flags |= SDL_WINDOW_BORDERLESS;
  if (style.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  return flags;
}

namespace {

// Any 32-bit position is taken; one this far off every screen is as good as any
// farther, and leaves room for the arithmetic that follows.
constexpr int64_t kFarthestPosition = 1 << 24;

int Along(int32_t position, int screen, int client, int offset) {
  // A client area larger than the screen gives a negative start, so it overhangs both sides.
  if (position == kCentred) return (screen - client) / 2;
  return static_cast<int>(std::clamp<int64_t>(int64_t{position} + offset, -kFarthestPosition, kFarthestPosition));
}

}  // namespace

Point ClientPosition(int32_t x, int32_t y, Extent screen, Extent client, Point frame_offset) {
  return {Along(x, screen.width, client.width, frame_offset.x), Along(y, screen.height, client.height, frame_offset.y)};
}

std::optional<Extent> DisplayResolutionSize(int32_t setting) {
  constexpr Extent kSizes[] = {{640, 400}, {640, 480}, {800, 600}, {1024, 768}};
  if (setting < 1 || setting > 4) return std::nullopt;
  return kSizes[setting - 1];
}

int SnapToEight(int x) {
  constexpr int kStep = 8;
  const int shifted = x + kStep / 2;
  // Division truncates towards zero, so negative values need their own rounding down: -5 shifts to
  // -1 and gives -8, while -4 gives 0 and 4 gives 8.
  const int floor = shifted >= 0 ? shifted / kStep : -((-shifted + kStep - 1) / kStep);
  return floor * kStep;
}

}  // namespace orv::player
