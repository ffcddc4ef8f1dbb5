// Constants of the palette-video audio tracks: the track word, the rings and the
// accumulators that pace the picture by the sound.
#pragma once

#include <cstdint>

namespace vexor {

// TrackInfo bits.
inline constexpr uint32_t kTrackCompressed = 1u << 31;
inline constexpr uint32_t kTrackPresent = 1u << 30;
inline constexpr uint32_t kTrack16Bit = 1u << 29;
inline constexpr uint32_t kTrackStereo = 1u << 28;
inline constexpr uint32_t kTrackTransform = 1u << 27;
inline constexpr uint32_t kTrackRateMask = 0xFFFFFF;

// Rates a track may have; a track outside them is dropped at open, as a device that
// will not open would be. Channels and sample size come from single bits of the
// word, so they are always 1 or 2 and 8 or 16.
inline constexpr uint32_t kMinTrackRate = 8000;
inline constexpr uint32_t kMaxTrackRate = 192000;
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

// Differential PCM packets: byte trees of at most 256 leaves.
inline constexpr uint32_t kByteTreeEntries = 512;
inline constexpr uint32_t kPacketTrees = 4;

// Silent sample bytes.
inline constexpr uint8_t kSilence8 = 0x80;
inline constexpr uint8_t kSilence16 = 0x00;

}  // namespace vexor
