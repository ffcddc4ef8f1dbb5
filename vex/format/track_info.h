// The TrackInfo word of an audio track and the layout of its compressed chunks.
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

// Differential PCM packets: byte trees of at most 256 leaves.
inline constexpr uint32_t kByteTreeEntries = 512;
inline constexpr uint32_t kPacketTrees = 4;

// Silent sample bytes.
inline constexpr uint8_t kSilence8 = 0x80;
inline constexpr uint8_t kSilence16 = 0x00;

}  // namespace vexor
