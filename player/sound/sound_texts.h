// The sound back ends' debug texts and timing constants.
#pragma once

#include <cstdint>

namespace orv::player::sound {

inline constexpr const char *kMsgUsingWaveOut = "Using standard waveOut\r\n";
inline constexpr const char *kMsgWaveOutFailed = "WaveOut open failed - error #: ";
inline constexpr const char *kMsgUsingDirectSound = "Using DirectSound\n\r\n";
inline constexpr const char *kMsgBufferFailed = "Unable to create sound buffer - Error #: ";
inline constexpr const char *kMsgBufferCreated = "Created sound buffer #:";
inline constexpr const char *kMsgLineEnd = "\r\n";

// Queueing back end: block size is a quarter of the ring in 4096-byte steps; the
// priming block must be taken within this time or the open fails.
inline constexpr uint32_t kBlockStep = 4096;
inline constexpr uint32_t kPrimeTimeoutMillis = 1000;

// Callback back end: half a second of buffer, serviced every 75 ms by the timer and
// at most every 10 ms in all; refilled once a quarter is free.
inline constexpr uint32_t kBufferStep = 4096;
inline constexpr uint32_t kTimerMillis = 75;
inline constexpr uint64_t kMinServiceNanos = 10'000'000;

// Devices take about this much sound at a time.
inline constexpr uint32_t kDeviceChunkMillis = 10;
// The decoder is let go this far before the device needs its next bytes, covering
// the device's chunk and the player's sleeps.
inline constexpr uint32_t kFeedAheadMillis = 40;

}  // namespace orv::player::sound
