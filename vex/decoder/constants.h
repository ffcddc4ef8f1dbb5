// The decoder's own limits, buffering and tuning, and its message texts; the file
// layout it reads is in vex/format.
#pragma once

#include <cstdint>

#include "vex/format/blocks.h"
#include "vex/format/file_layout.h"
#include "vex/format/palette_codes.h"
#include "vex/format/track_info.h"
#include "vexor.h"

namespace vexor {

// Open flags, as kept in the handle.
inline constexpr uint32_t kOpenKeptBits = 0x1FFFu | 0xFFC00000u;
inline constexpr uint32_t kOpenTrackBits = 0x7Fu << 13;
inline constexpr uint32_t kOpenLineBits = VEX_OPEN_NORMAL_LINES;

// Buffering.
inline constexpr uint32_t kIoBlock = 4096;
inline constexpr uint32_t kMinAutoRing = 0x3000;
inline constexpr uint32_t kMinRing = 8192;
inline constexpr uint32_t kMaxDirectPiece = 16384;
inline constexpr uint32_t kFrameBufferSpare = 8;

// Trees.
inline constexpr uint32_t kDataLookupBits = 12;
inline constexpr uint32_t kTypeLookupBits = 10;
inline constexpr uint32_t kTreeScratchBlock = 8192;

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

constexpr uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }
constexpr uint64_t RoundUp64(uint64_t v, uint64_t m) { return (v + m - 1) / m * m; }

}  // namespace vexor
