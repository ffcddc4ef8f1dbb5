// VexNextRect: the changed rectangles of the last decoded frame, from the map.
#include <algorithm>

#include "platform/clock.h"
#include "vex/decoder/state.h"

namespace vexor {
namespace {

// Area weight of a strip when strips are merged: a bounding rectangle may be up to a
// quarter larger than the strips it covers.
int64_t WeightedArea(const Rect &r) { return static_cast<int64_t>(r.w) * r.h * 5 / 4; }

Rect Union(const Rect &a, const Rect &b) {
  int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The next strip of changed blocks (coded pixels), or false when the map is done.
bool NextStrip(const Target &t, RectIteration &it, Rect &out) {
  const uint8_t *map = t.map.data();
  uint32_t total = t.total_blocks();
  uint32_t groups = t.map_groups();
  while (it.strip_block >= it.strip_end) {
    while (it.group < groups && map[it.group] == 0) ++it.group;
    if (it.group >= groups) return false;
    uint32_t g = it.group;
    while (it.group < groups && map[it.group] != 0) ++it.group;
    // Neighbouring changed groups become one range of blocks. The last group may reach past the
    // picture, so the end is cut to total.
    it.strip_block = g * kBlocksPerMapGroup;
    it.strip_end = std::min(it.group * kBlocksPerMapGroup, total);
  }
  uint32_t per_row = t.blocks_per_row;
  uint32_t bx = it.strip_block % per_row;
  uint32_t by = it.strip_block / per_row;
  // A strip never crosses a block row: with 80 blocks per row, a run from 70 to 100 gives 10
  // blocks now and 20 on the next call.
  uint32_t n = std::min(it.strip_end - it.strip_block, per_row - bx);
  it.strip_block += n;
  out = {static_cast<int32_t>(bx * 4), static_cast<int32_t>(by * 4), static_cast<int32_t>(n * 4), 4};
  return true;
}

// Aligns to 8 target pixels and converts to target coordinates.
Rect ToTarget(const Target &t, const Vex &v, Rect r) {
  int32_t tx = t.left + r.x;
  int32_t aligned = tx & ~7;
  // The left edge moves only while it stays inside the target: with left 4 and x 8, 12 aligns down
  // to 8, so x becomes 4 and the width grows by 4.
  if (aligned >= t.left) {
    r.w += tx - aligned;
    r.x = aligned - t.left;
  }
  int32_t w8 = (r.w + 7) & ~7;
  // The width is rounded up only where the result stays within the movie's width.
  if (static_cast<int64_t>(r.x) + w8 <= static_cast<int64_t>(v.Header.Width)) r.w = w8;
  int32_t scale = t.tall ? 2 : 1;
  return {t.left + r.x, t.top + r.y * scale, r.w, r.h * scale};
}

// Two rectangles join only along a full shared edge, so their union adds no pixel that neither
// had.
bool Continues(const Rect &a, const Rect &b) {
  if (a.x == b.x && a.w == b.w && (a.y + a.h == b.y || b.y + b.h == a.y)) return true;
  return a.y == b.y && a.h == b.h && (a.x + a.w == b.x || b.x + b.w == a.x);
}

// Strips merged while the bounding rectangle stays within the weighted strip areas.
bool NextMerged(const Target &t, RectIteration &it, Rect &out) {
  Rect first;
  // This strip was already taken from the scanner when it did not fit the previous rectangle, so
  // it must start this one or be lost.
  if (it.have_lookahead) {
    first = it.lookahead;
    it.have_lookahead = false;
  } else if (!NextStrip(t, it, first)) {
    return false;
  }
  Rect bound = first;
  int64_t weighted = WeightedArea(first);
  Rect s;
  while (NextStrip(t, it, s)) {
    Rect grown = Union(bound, s);
    int64_t grown_weight = weighted + WeightedArea(s);
    // Two 16x4 strips weigh 80 each. Stacked, their bound is 16x8 = 128, within 160, and they
    // merge; with a 4-line gap it is 16x12 = 192 and they stay apart.
    if (static_cast<int64_t>(grown.w) * grown.h > grown_weight) {
      it.lookahead = s;
      it.have_lookahead = true;
      break;
    }
    bound = grown;
    weighted = grown_weight;
  }
  out = bound;
  return true;
}

void Publish(Vex &v, const Rect &r) {
  v.RectX = r.x;
  v.RectY = r.y;
  v.RectWidth = r.w;
  v.RectHeight = r.h;
}

}  // namespace
}  // namespace vexor

extern "C" ORV_API uint32_t VexNextRect(Vex *vex, uint32_t mode) noexcept {
  using namespace vexor;
  if (!vex || !vex->Private) return 0;
  DecoderState &p = *vex->Private;
  if (!p.stats.blit_running) {
    p.stats.blit_running = true;
    p.stats.blit_start = orv::platform::MonotonicNanos();
  }
  RectIteration &it = p.rects;
  const Target &t = p.target;
  // Mode 2 leaves the iteration armed, mode 1 spends it on one bounding rectangle, and other modes
  // give one rectangle per call until the result is 0.
  if (!it.armed || !t.attached || mode == 2) return 0;
  if (mode == 1) {
    it.armed = false;
    Rect bound, s;
    if (!NextStrip(t, it, bound)) return 0;
    while (NextStrip(t, it, s)) bound = Union(bound, s);
    Publish(*vex, ToTarget(t, *vex, bound));
    return 1;
  }
  for (;;) {
    Rect r;
    if (it.scanner_done || !NextMerged(t, it, r)) {
      // Once the map is used up, the held rectangles go out oldest first, one per call, and the
      // iteration disarms when none is left.
      it.scanner_done = true;
      if (it.pending_count == 0) {
        it.armed = false;
        return 0;
      }
      Publish(*vex, it.PopPending());
      return 1;
    }
    r = ToTarget(t, *vex, r);
    auto end = it.pending.begin() + it.pending_count;
    auto joined = std::find_if(it.pending.begin(), end, [&](const Rect &q) { return Continues(q, r); });
    if (joined != end) {
      *joined = Union(*joined, r);
      continue;
    }
    it.PushPending(r);
    // Four rectangles wait for a continuation; a fifth pushes the oldest out, which keeps pending
    // within its five places.
    if (it.pending_count > 4) {
      Publish(*vex, it.PopPending());
      return 1;
    }
  }
}
