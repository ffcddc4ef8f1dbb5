// The palette-video file: its header, the frame tables that follow it and the frame
// time word.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ticks.h"
#include "vexor.h"

namespace vexor {

inline constexpr uint32_t kHeaderBytes = 104;
static_assert(sizeof(VexHeader) == kHeaderBytes);

inline constexpr std::array<char, 4> kMagicVxr2{'V', 'X', 'R', '2'};
inline constexpr std::array<char, 4> kMagicVxr4{'V', 'X', 'R', '4'};

// Header flag bits.
inline constexpr uint32_t kFlagRingFrame = 0x1;
inline constexpr uint32_t kFlagInterlaced = 0x2;
inline constexpr uint32_t kFlagDoubled = 0x4;

// Frames wider or taller than this are neither written nor opened: no real movie
// comes near it, a display buffer of that size is already 256 MB, and doubled
// heights stay far inside 32 bits.
inline constexpr uint32_t kMaxFrameSide = 16384;

// Frame size table: the low two bits are per-frame flags the reader ignores; records
// start on multiples of four bytes.
inline constexpr uint32_t kFrameSizeMask = ~3u;
inline constexpr uint32_t kRecordAlign = 4;
// After the header: a u32 size per record, then a type byte per record.
inline constexpr uint32_t kTableBytesPerRecord = 5;
// A record's palette chunk comes first; its first byte counts 4-byte units.
inline constexpr uint32_t kPaletteChunkUnit = 4;
// Frame type table: bit 0 palette chunk, bit k+1 audio chunk of track k.
inline constexpr uint8_t kTypePalette = 0x1;
inline constexpr int kTrackCount = 7;

// Frame times count the kit's 10-microsecond ticks.
using orv::platform::kTicksPerMillisecond;
using orv::platform::kTicksPerSecond;

// Frame time from a frame-rate word: positive words are milliseconds, negative ones
// ticks.
constexpr uint32_t FrameTimeOf(int32_t rate) {
  if (rate > 0) {
    uint64_t t = static_cast<uint64_t>(rate) * kTicksPerMillisecond;
    return t > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
  }
  if (rate < 0) return static_cast<uint32_t>(-static_cast<int64_t>(rate));
  return 0;
}

// Frames per second for statistics: at least 1, 100000 when untimed.
constexpr uint32_t FramesPerSecondOf(uint32_t frame_time) {
  if (frame_time == 0) return kTicksPerSecond;
  uint32_t f = kTicksPerSecond / frame_time;
  return f ? f : 1;
}

}  // namespace vexor
