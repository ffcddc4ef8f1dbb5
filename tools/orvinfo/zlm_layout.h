// The compressed-video container as orvinfo reads it: the 44-byte header, the track
// table (three arrays of one u32 per track) and the frame index.
#pragma once

#include <cstdint>

namespace orvinfo::zlm {

constexpr uint32_t kHeaderBytes = 44;
// Header field offsets.
constexpr uint32_t kSizeAfterMagicAt = 4;
constexpr uint32_t kFrameCountAt = 8;
constexpr uint32_t kLargestFrameAt = 12;
constexpr uint32_t kIndexCapacityAt = 16;
constexpr uint32_t kWidthAt = 20;
constexpr uint32_t kHeightAt = 24;
constexpr uint32_t kRateNumAt = 28;
constexpr uint32_t kRateDenAt = 32;
constexpr uint32_t kVideoFlagsAt = 36;
constexpr uint32_t kTrackCountAt = 40;

constexpr uint32_t kTrackTableArrays = 3;  // largest decoded size, format, id

// Video flags.
constexpr uint32_t kGreyFlag = 0x00020000;
constexpr uint32_t kAlphaFlag = 0x00100000;
constexpr uint32_t kScaleModeMask = 0x70000000;
constexpr uint32_t kScaleModeShift = 28;

// Track format word.
constexpr uint32_t kTrackRateMask = 0xFFFF;
constexpr uint32_t kTrackStereo = 0x20000000;
constexpr uint32_t kTrack16Bit = 0x40000000;
constexpr uint32_t kTrackTransform = 0x80000000;

// Index entries: bit 0 marks a key frame, the rest is an offset.
constexpr uint32_t kKeyFrameBit = 1;

constexpr const char *kMsgNotZelm = "Not a Zelm file.";
constexpr const char *kMsgNoFrames = "The file doesn't contain any compressed frames yet.";

// Display size of the scaling modes: 1, 2 double the height, 3 the width, 4, 5 both.
constexpr bool DoublesWidth(uint32_t mode) { return mode == 3 || mode == 4 || mode == 5; }
constexpr bool DoublesHeight(uint32_t mode) { return mode == 1 || mode == 2 || mode == 4 || mode == 5; }

}  // namespace orvinfo::zlm
