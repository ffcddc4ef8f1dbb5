// Constants of the palette-video file format and the decoder's message texts.
#pragma once

#include <array>
#include <cstdint>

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

// Frames wider or taller than this are refused at open: no real movie comes near it,
// a display buffer of that size is already 256 MB, and doubled heights stay far
// inside 32 bits.
inline constexpr uint32_t kMaxFrameSide = 16384;

// Frame size table: the low two bits are per-frame flags the reader ignores.
inline constexpr uint32_t kFrameSizeMask = ~3u;
// Frame type table: bit 0 palette chunk, bit k+1 audio chunk of track k.
inline constexpr uint8_t kTypePalette = 0x1;
inline constexpr int kTrackCount = 7;

// Open flags, as kept in the handle.
inline constexpr uint32_t kOpenKeptBits = 0x1FFFu | 0xFFC00000u;
inline constexpr uint32_t kOpenTrackBits = 0x7Fu << 13;
inline constexpr uint32_t kOpenLineBits = VEX_OPEN_NORMAL_LINES;

// Frame time in 10-microsecond units.
inline constexpr uint32_t kTicksPerSecond = 100000;
inline constexpr uint32_t kTicksPerMilli = 100;

// Buffering.
inline constexpr uint32_t kIoBlock = 4096;
inline constexpr uint32_t kMinAutoRing = 0x3000;
inline constexpr uint32_t kMinRing = 8192;
inline constexpr uint32_t kMaxDirectPiece = 16384;
inline constexpr uint32_t kFrameBufferSpare = 8;
// Bytes readable past the end of any buffer that holds video data: the bit reader
// loads 8 bytes at a time.
inline constexpr uint32_t kReadPadding = 16;

// Trees.
inline constexpr int kTreeCount = 4;
enum class Tree : int { kMask = 0, kColor = 1, kFull = 2, kType = 3 };
inline constexpr uint32_t kDataLookupBits = 12;
inline constexpr uint32_t kTypeLookupBits = 10;
inline constexpr uint32_t kTreeScratchBlock = 8192;

// Block kinds from the low two bits of a type value.
inline constexpr uint32_t kKindTwoColor = 0;
inline constexpr uint32_t kKindFull = 1;
inline constexpr uint32_t kKindSkip = 2;
inline constexpr uint32_t kKindSolid = 3;

// Run lengths by the six-bit index of a type value.
inline constexpr std::array<uint16_t, 64> kRunLengths = [] {
  std::array<uint16_t, 64> t{};
  for (int i = 0; i < 59; ++i) t[i] = static_cast<uint16_t>(i + 1);
  t[59] = 128;
  t[60] = 256;
  t[61] = 512;
  t[62] = 1024;
  t[63] = 2048;
  return t;
}();

// Blocks per byte of the changed-area map.
inline constexpr uint32_t kBlocksPerMapGroup = 16;

// Debug output.
inline constexpr const char *kProfileSection = "Vexor";
inline constexpr const char *kProfileDebugKey = "Debug";

// Message texts.
inline constexpr const char *kMsgCantOpen = "Couldn't open the Vexor file\r\n";
inline constexpr const char *kMsgNoHandle = "Couldn't allocate Vex structure\r\n";
inline constexpr const char *kMsgNotVexor = "Wasn't a Vexor file\r\n";
inline constexpr const char *kMsgNoTrackTable = "Couldn't allocate track table\r\n";
inline constexpr const char *kMsgNoInputBuffer = "Couldn't allocate input buffer\r\n";
inline constexpr const char *kMsgNoIoBuffer = "Couldn't allocate I/O buffer\r\n";
inline constexpr const char *kMsgOpenReturned = "VexOpen returned: ";
inline constexpr const char *kMsgLineEnd = "\r\n";
// Failures of damaged files that a trusting reader would not have noticed.
inline constexpr const char *kMsgBadTables = "Vexor file tables are damaged\r\n";
inline constexpr const char *kMsgBadTrees = "Vexor tree data is damaged\r\n";
inline constexpr const char *kMsgTooShort = "Vexor file is too short\r\n";
inline constexpr const char *kMsgFrameTooLarge = "Vexor frame size is larger than 16384\r\n";

// Frame time from a frame-rate word.
constexpr uint32_t FrameTimeOf(int32_t rate) {
  if (rate > 0) {
    uint64_t t = static_cast<uint64_t>(rate) * kTicksPerMilli;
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

constexpr uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }
constexpr uint64_t RoundUp64(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

}  // namespace vexor
