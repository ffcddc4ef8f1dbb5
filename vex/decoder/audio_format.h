// The decoder's audio tracks: the rings and the accumulators that pace the picture
// by the sound (the track word itself is in vex/format/track_info.h).
#pragma once

#include <cstdint>

#include "vex/format/track_info.h"

namespace vexor {

// The rate a device plays at after the frame rate was replaced: up to four times the
// highest track rate.
inline constexpr uint64_t kMaxPlaybackRate = 4 * kMaxTrackRate;

// Ring: two frames plus one second, in 4096-byte steps, at least 8192 bytes.
inline constexpr uint32_t kRingStep = 4096;
inline constexpr uint32_t kMinTrackRing = 8192;
// A frame counts as at most two seconds of sound when the ring is sized, so a movie
// of very long frames cannot make a small file claim a large ring (the ring then
// holds five seconds; a longer chunk is cut as any oversized chunk is).
inline constexpr uint32_t kMaxRingFrameSeconds = 2;

// The accumulators count 1/1024 byte.
inline constexpr uint32_t kAccumulatorOne = 1024;
// The late accumulator starts half a second (bytes per second x 512) ahead.
inline constexpr uint32_t kLateStartFactor = 512;
// Rebasing keeps the accumulators small: when the wait accumulator passes
// kRebaseWait and the late one kRebaseLate, both lose kRebaseWait and the clock base
// gains the same amount in whole bytes.
inline constexpr uint64_t kRebaseWait = 0xFA00000;
inline constexpr uint64_t kRebaseLate = 0x2000000;
inline constexpr uint64_t kRebaseBytes = kRebaseWait / kAccumulatorOne;  // 256000
static_assert(kRebaseBytes == 256000);

// A frame may be shown once the played position is this close to its position.
inline constexpr uint32_t kShowSlack = 8;

}  // namespace vexor
