// Constants of the FLIC animation format (little-endian throughout).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/endian.h"

namespace orv::flic {

inline constexpr uint32_t kHeaderSize = 128;
inline constexpr uint32_t kChunkHeaderSize = 16;
inline constexpr uint32_t kSubChunkHeaderSize = 6;
inline constexpr uint16_t kMagicFli = 0xAF11;
inline constexpr uint16_t kMagicFlc = 0xAF12;
inline constexpr uint16_t kMagicFrame = 0xF1FA;
inline constexpr uint32_t kFileBufferSize = 64000;
inline constexpr uint32_t kPaletteBytes = 768;
// Larger frames are refused: they are no FLIC animation and would only cost memory.
inline constexpr uint32_t kMaxDimension = 16384;
// A speed (milliseconds) of 0 or above this is no rate at all; such files play at 200 ms.
inline constexpr uint32_t kMaxSpeedMs = 30000;
inline constexpr uint32_t kDefaultSpeedMs = 200;

// Header field offsets.
inline constexpr size_t kOffSize = 0, kOffMagic = 4, kOffFrames = 6, kOffWidth = 8, kOffHeight = 10,
                        kOffDepth = 12, kOffFlags = 14, kOffSpeed = 16, kOffCreator = 26, kOffAspectX = 38,
                        kOffAspectY = 40, kOffFrame1 = 80, kOffFrame2 = 84;

enum class SubChunk : uint16_t {
  kColor256 = 4,
  kDeltaFlc = 7,
  kColor64 = 11,
  kDeltaFli = 12,
  kBlack = 13,
  kByteRun = 15,
  kFliCopy = 16,
};

using orv::platform::LoadLe16;
using orv::platform::LoadLe32;
using orv::platform::StoreLe16;
using orv::platform::StoreLe32;

}  // namespace orv::flic
